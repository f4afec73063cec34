# SPDX-License-Identifier: GPL-3.0-or-later
# Runs once CPack has made the packages (CPACK_POST_BUILD_SCRIPTS, with
# CPACK_PACKAGE_FILES) and mends what CPack writes otherwise than debhelper:
#   - a -dbgsym package lists its files in md5sums under the full path of its
#     staging folder (which breaks the check of the installed files and ties
#     the package to the build folder), its debug files are executable, and
#     it has no /usr/share/doc entry, where debhelper links the folder to the
#     package's own (its copyright file and changelog);
#   - CPack writes no Multi-Arch field: a package gets the one debian/control
#     gives it, from CPACK_QELWRIGHT_MULTI_ARCH_<package>.
# Each package that needs a change is packed again.
find_program(DPKG_DEB dpkg-deb)

function(qelwright_mend_debug_package work name)
  file(STRINGS "${work}/DEBIAN/md5sums" lines)
  set(mended "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([0-9a-f]+)  .*/(usr/lib/debug/.*)$" "\\1  \\2" line "${line}")
    string(APPEND mended "${line}\n")
  endforeach()
  file(WRITE "${work}/DEBIAN/md5sums" "${mended}")

  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false "${work}/usr/lib/debug/*")
  if(debug_files)
    file(CHMOD ${debug_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()

  string(REGEX REPLACE "-dbgsym$" "" owner "${name}")
  foreach(folder usr/share usr/share/doc)
    file(MAKE_DIRECTORY "${work}/${folder}")
    file(CHMOD "${work}/${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                               WORLD_READ WORLD_EXECUTE)
  endforeach()
  file(CREATE_LINK "${owner}" "${work}/usr/share/doc/${name}" SYMBOLIC)
endfunction()

function(qelwright_add_control_field work field value)
  file(READ "${work}/DEBIAN/control" control)
  string(STRIP "${control}" control)
  file(WRITE "${work}/DEBIAN/control" "${control}\n${field}: ${value}\n")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(file_name "${package}" NAME)
  string(REGEX REPLACE "_.*$" "" name "${file_name}")
  set(multi_arch "${CPACK_QELWRIGHT_MULTI_ARCH_${name}}")
  if(NOT package MATCHES "\\.ddeb$" AND multi_arch STREQUAL "")
    continue()
  endif()
  if(NOT DPKG_DEB)
    message(FATAL_ERROR "dpkg-deb is needed to mend ${package}")
  endif()
  set(work "${package}.contents")
  file(REMOVE_RECURSE "${work}")
  execute_process(COMMAND "${DPKG_DEB}" --raw-extract "${package}" "${work}" COMMAND_ERROR_IS_FATAL ANY)
  if(package MATCHES "\\.ddeb$")
    qelwright_mend_debug_package("${work}" "${name}")
  endif()
  if(NOT multi_arch STREQUAL "")
    qelwright_add_control_field("${work}" Multi-Arch "${multi_arch}")
  endif()
  execute_process(COMMAND "${DPKG_DEB}" --root-owner-group -Zgzip --build "${work}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${work}")
endforeach()
