# SPDX-License-Identifier: GPL-3.0-or-later
# The folders of an installation, relative to the prefix.  The programs find
# their data from their own file through these relative folders
# (core/install_layout.h), so none may lie outside the prefix.
#   QELWRIGHT_BINDIR      qel, vrk
#   QELWRIGHT_LIBEXECDIR  qel-window and setup, which only qel starts
#   QELWRIGHT_DATADIR     the standard library (lib/)
#   QELWRIGHT_DOCDIR      the language guide and the examples (examples/)
include(GNUInstallDirs)

# The application's id, which names its desktop entry, icon and metainfo.
set(QELWRIGHT_APP_ID io.github.qelwright.Qelwright)
# The install components and the Debian packages they make.
set(QELWRIGHT_COMPONENTS cli window)
set(QELWRIGHT_PACKAGES qelwright-cli qelwright)

function(qelwright_relative_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${dir}" NORMALIZE inside)
    if(NOT inside)
      message(FATAL_ERROR "${dir} lies outside the install prefix ${CMAKE_INSTALL_PREFIX}")
    endif()
    file(RELATIVE_PATH dir "${CMAKE_INSTALL_PREFIX}" "${dir}")
  endif()
  cmake_path(NORMAL_PATH dir)
  string(REGEX REPLACE "/$" "" dir "${dir}")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

qelwright_relative_dir(QELWRIGHT_BINDIR "${CMAKE_INSTALL_BINDIR}")
qelwright_relative_dir(QELWRIGHT_LIBEXECDIR "${CMAKE_INSTALL_LIBEXECDIR}/qelwright")
qelwright_relative_dir(QELWRIGHT_DATADIR "${CMAKE_INSTALL_DATADIR}/qelwright")
qelwright_relative_dir(QELWRIGHT_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/qelwright")
qelwright_relative_dir(QELWRIGHT_MANDIR "${CMAKE_INSTALL_MANDIR}")
qelwright_relative_dir(QELWRIGHT_SHAREDIR "${CMAKE_INSTALL_DATADIR}")

# qel_mark_build_tree(FOLDER)
#
# Writes the mark that makes the programs in FOLDER, a folder of this build
# tree, read the source tree's library, guide and examples
# (core/install_layout.h).  It is never installed.
function(qel_mark_build_tree folder)
  file(CONFIGURE OUTPUT "${folder}/qelwright-build-tree.txt" CONTENT "${PROJECT_SOURCE_DIR}\n")
endfunction()
