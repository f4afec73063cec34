# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of core, the engine, the compiler, the language server,
# the explorer model, or the checks of test files includes a Qt header.
file(GLOB_RECURSE sources ${ROOT}/core/* ${ROOT}/engine/* ${ROOT}/compiler/* ${ROOT}/lsp/* ${ROOT}/explorer/model/* ${ROOT}/runs/checks/*)
foreach(f ${sources})
  file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*[<\"](Q[A-Za-z]+|Qt[A-Za-z]*/)")
  if(hits)
    message(SEND_ERROR "${f} includes Qt: ${hits}")
  endif()
endforeach()
