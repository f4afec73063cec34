# SPDX-License-Identifier: GPL-3.0-or-later
# qelwright_control_field(OUT CONTROL_FILE STANZA FIELD)
#
# The value of FIELD in the stanza of debian/control that begins with
# "Source: STANZA" or "Package: STANZA", or "" when it has none.  A value of
# several lines keeps them as the file writes them (continuation lines with
# their leading blank), which is also the form the CPack DEB generator takes.
# The CPack packages take their descriptions from there, so that both ways of
# packaging describe the packages alike.
function(qelwright_control_field out control stanza field)
  file(READ "${control}" text)
  if(text MATCHES ";")
    message(FATAL_ERROR "${control}: a ';' cannot be read here")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(in_stanza FALSE)
  set(current "")
  set(value "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      set(in_stanza FALSE)
      set(current "")
    elseif(line MATCHES "^(Source|Package): *(.*)$" AND CMAKE_MATCH_2 STREQUAL stanza)
      set(in_stanza TRUE)
      set(current "")
    elseif(line MATCHES "^([A-Za-z0-9-]+):[ ]*(.*)$")
      set(current "${CMAKE_MATCH_1}")
      if(in_stanza AND current STREQUAL field)
        set(value "${CMAKE_MATCH_2}")
      endif()
    elseif(line MATCHES "^[ \t]" AND in_stanza AND current STREQUAL field)
      string(APPEND value "\n${line}")
    endif()
  endforeach()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
