# SPDX-License-Identifier: GPL-3.0-or-later
# -DQEL_DISTRIBUTION_FLAGS=ON builds with the flags the distribution builds
# its own packages with (dpkg-buildflags, all hardening features on), control
# flow protection where the processor has it, and source and build folders
# mapped to relative names, so that no build path ends up in a program.
# The Debian packaging (debian/rules) gets the same from debhelper and leaves
# this off.
option(QEL_DISTRIBUTION_FLAGS "Build with the distribution's compiler and linker flags (dpkg-buildflags)" OFF)
if(NOT QEL_DISTRIBUTION_FLAGS)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
function(qel_dpkg_buildflags out kind)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all "${DPKG_BUILDFLAGS}" --get ${kind}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

qel_dpkg_buildflags(cppflags CPPFLAGS)
qel_dpkg_buildflags(cxxflags CXXFLAGS)
qel_dpkg_buildflags(ldflags LDFLAGS)
add_compile_options(${cppflags} ${cxxflags})
add_link_options(${ldflags})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  add_compile_options(-fcf-protection)
  # The C library's start files carry no control-flow property note here,
  # which would make the linker drop the mark although every object of the
  # program is built for it.
  add_link_options(LINKER:-z,ibt LINKER:-z,shstk)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86|aarch64|arm64|ppc64le|s390x)$")
  add_compile_options(-fstack-clash-protection)
endif()
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
