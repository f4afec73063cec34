# SPDX-License-Identifier: GPL-3.0-or-later
# Runs at the end of "cmake --install": links the programs into the bin
# folder and refreshes the desktop's caches.  Expects QELWRIGHT_APPDIR,
# QELWRIGHT_BINDIR, QELWRIGHT_DATADIR (relative to the prefix or absolute)
# and QELWRIGHT_LINKS (program names).

function(qelwright_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

qelwright_full_path(appdir "${QELWRIGHT_APPDIR}")
qelwright_full_path(bindir "${QELWRIGHT_BINDIR}")
qelwright_full_path(datadir "${QELWRIGHT_DATADIR}")

# The programs find their companions and lib/ beside their real file, so the
# bin folder only gets relative links to them.
file(MAKE_DIRECTORY "$ENV{DESTDIR}${bindir}")
foreach(name IN LISTS QELWRIGHT_LINKS)
  file(RELATIVE_PATH target "${bindir}" "${appdir}/${name}")
  set(link "$ENV{DESTDIR}${bindir}/${name}")
  message(STATUS "Installing: ${link} -> ${target}")
  file(REMOVE "${link}")
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
endforeach()

# Into a staging folder the packager refreshes the caches on the target system.
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_mime update-mime-database)
  if(update_mime)
    execute_process(COMMAND "${update_mime}" "${datadir}/mime")
  endif()
  find_program(update_desktop update-desktop-database)
  if(update_desktop)
    execute_process(COMMAND "${update_desktop}" "${datadir}/applications")
  endif()
  find_program(update_icons gtk-update-icon-cache)
  if(update_icons AND EXISTS "${datadir}/icons/hicolor/index.theme")
    execute_process(COMMAND "${update_icons}" -q -t -f "${datadir}/icons/hicolor")
  endif()
endif()
