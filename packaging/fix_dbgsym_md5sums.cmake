# SPDX-License-Identifier: GPL-3.0-or-later
# Runs once CPack has made the packages (CPACK_POST_BUILD_SCRIPTS, with
# CPACK_PACKAGE_FILES): CPack lists the files of a -dbgsym package in its
# md5sums under the full path of its staging folder, which breaks the check
# of the installed files and ties the package to the build folder.  Each one
# is packed again with the paths dpkg expects, relative to the root.
find_program(DPKG_DEB dpkg-deb)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  if(NOT DPKG_DEB)
    message(FATAL_ERROR "dpkg-deb is needed to mend ${package}")
  endif()
  set(work "${package}.contents")
  file(REMOVE_RECURSE "${work}")
  execute_process(COMMAND "${DPKG_DEB}" --raw-extract "${package}" "${work}" COMMAND_ERROR_IS_FATAL ANY)
  file(STRINGS "${work}/DEBIAN/md5sums" lines)
  set(mended "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([0-9a-f]+)  .*/(usr/lib/debug/.*)$" "\\1  \\2" line "${line}")
    string(APPEND mended "${line}\n")
  endforeach()
  file(WRITE "${work}/DEBIAN/md5sums" "${mended}")
  execute_process(COMMAND "${DPKG_DEB}" --root-owner-group -Zgzip --build "${work}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${work}")
endforeach()
