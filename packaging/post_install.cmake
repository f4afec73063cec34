# SPDX-License-Identifier: GPL-3.0-or-later
# Runs at the end of "cmake --install" of the window: refreshes the desktop's
# caches of file types, desktop entries and icons.  Into a staging folder
# (DESTDIR, a package) nothing is refreshed: the target system does that when
# the package is installed.  Expects QELWRIGHT_SHAREDIR (relative to the
# prefix).
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(datadir "${CMAKE_INSTALL_PREFIX}/${QELWRIGHT_SHAREDIR}")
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
