// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a check asks of a result, answered on snapshots of terms (which
// outlive their runs): whether a term is a normal form, whether two terms
// are the same up to the names of their bound variables, and whether a term
// is the Church encoding of a value.

#include "compiler/test_file.h"
#include "engine/term_snapshot.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qel {

// True when the snapshot holds an application of an abstraction, or parts
// it left out.
bool hasRedex(const engine::TermSnapshot& term);

// Equal shapes, each variable bound by the binder in the same place (or, for
// variables bound nowhere, of the same name), free variables of the same
// names.  Never true for snapshots with parts left out.
bool sameUpToBoundNames(const engine::TermSnapshot& a, const engine::TermSnapshot& b);

// Where two terms part, in the sense above: the prefix index (the same in
// both) of the first subterm that differs; nothing when they are the same.
// A part left out counts as a difference.
std::optional<std::uint32_t> firstDifference(const engine::TermSnapshot& a, const engine::TermSnapshot& b);

// True when the term is the value's encoding: the numeral ~f x. f (... x),
// the booleans ~a b. a and ~a b. b, the pair ~s. s A B, the list
// ~c n. c E1 (c E2 ... n), whatever the names of the binders (so 0, false and
// the empty list are one term).
bool standsFor(const engine::TermSnapshot& term, const vrk::CheckValue& value);

// The value's encoding as a term, binders named as the standard library
// names them (f x for numbers, t f for booleans, c n for lists, s for
// pairs); nothing when it would have more than `maxNodes` nodes.
std::optional<engine::TermSnapshot> valueTerm(const vrk::CheckValue& value, std::size_t maxNodes);

}  // namespace qel
