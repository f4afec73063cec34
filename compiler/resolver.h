// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Gives every name of the compile its meaning and checks the definitions:
// - a name bound by an enclosing lambda is a bound variable, a name beginning
//   with "_" a use of a definition, any other name a free variable (warning);
// - unknown and duplicate definitions, a missing or second program and cycles
//   between definitions are errors;
// - a binder that would shadow a variable bound further out in the same term,
//   or that carries the name of a free variable, is renamed by appending "_"
//   and a number.  The interpreter substitutes without renaming, so shadowing
//   would otherwise let an argument's variables be captured.

#include "compiler/diagnostics.h"
#include "compiler/includes.h"
#include "compiler/library_search.h"

namespace vrk {

// Resolves `unit` in place.  Definition indexes in Reference nodes refer to
// unit.definitions.  The message about an unknown definition says which
// library of `libraries` defines it, when one does.
void resolve(CompileUnit& unit, Diagnostics& diagnostics, LibrarySearch* libraries = nullptr);

}  // namespace vrk
