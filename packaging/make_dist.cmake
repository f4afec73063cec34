# SPDX-License-Identifier: GPL-3.0-or-later
# Lays out the folder the environment is installed from: the programs side by
# side, the libraries in lib/ and the examples in samples/.
#   DIST      the folder to create (emptied first)
#   PROGRAMS  program files, separated by "|"
#   LIB_DIR   folder holding the *.lcl libraries
#   SAMPLES   folder holding the examples
#   GUIDE     the language guide (optional)
#   ICON, ICON_NAME  the application's icon and its name in the folder (optional)
#   DESKTOP_ENTRY    the desktop entry (optional)
#   LICENSE          the licence's text (optional)
foreach(var DIST LIB_DIR SAMPLES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_dist.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${DIST}")
file(MAKE_DIRECTORY "${DIST}/lib" "${DIST}/samples")

string(REPLACE "|" ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  file(COPY "${program}" DESTINATION "${DIST}" FOLLOW_SYMLINK_CHAIN)
endforeach()

# The language guide, which the Help window shows.
if(DEFINED GUIDE AND EXISTS "${GUIDE}")
  file(COPY "${GUIDE}" DESTINATION "${DIST}")
endif()

# The desktop entry and the icon, which setup installs for the user.
if(DEFINED ICON AND EXISTS "${ICON}")
  file(COPY_FILE "${ICON}" "${DIST}/${ICON_NAME}")
endif()
if(DEFINED DESKTOP_ENTRY AND EXISTS "${DESKTOP_ENTRY}")
  file(COPY "${DESKTOP_ENTRY}" DESTINATION "${DIST}")
endif()
# The licence, which setup's licence page points to.
if(DEFINED LICENSE AND EXISTS "${LICENSE}")
  file(COPY "${LICENSE}" DESTINATION "${DIST}")
endif()

file(GLOB libraries "${LIB_DIR}/*.lcl")
if(libraries)
  file(COPY ${libraries} DESTINATION "${DIST}/lib")
endif()

# The build files that live beside the examples are not examples.
if(IS_DIRECTORY "${SAMPLES}")
  file(REAL_PATH "${SAMPLES}" samples_folder)
  file(COPY "${samples_folder}/" DESTINATION "${DIST}/samples"
       PATTERN "CMakeLists.txt" EXCLUDE
       PATTERN "*.cmake" EXCLUDE)
endif()
# setup installs only from a folder that carries this mark.
file(WRITE "${DIST}/qelwright-dist.txt"
     "A distributable folder of Qelwright: run setup from here to install it.\n")
message(STATUS "Distributable folder: ${DIST}")
