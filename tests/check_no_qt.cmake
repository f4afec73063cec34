# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of core, the engine, the compiler, the language server or
# the explorer model includes a Qt header.
file(GLOB_RECURSE sources ${ROOT}/core/* ${ROOT}/engine/* ${ROOT}/compiler/* ${ROOT}/lsp/* ${ROOT}/explorer/model/*)
foreach(f ${sources})
  file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*[<\"](Q[A-Za-z]+|Qt[A-Za-z]*/)")
  if(hits)
    message(SEND_ERROR "${f} includes Qt: ${hits}")
  endif()
endforeach()
