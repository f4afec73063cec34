// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a term as a value when it has the shape of one: Church numerals,
// Church booleans, pairs (~s. s a b) and lists as right folds
// (~c n. c a1 (c a2 ... n)) of decodable values.  The term ~a b. b is zero,
// false and the empty list at once; its binder names decide (c n: the empty
// list, t f: false, otherwise 0), as the standard library names them.

#include "engine/term_snapshot.h"

#include <optional>
#include <string>

namespace qel::explorer {

// "120", "true", "(1, false)", "[1, 2, 3]"; nothing when the subterm at
// `root` has none of these shapes (or holds elided parts).
std::optional<std::string> decode(const engine::TermSnapshot& term, std::uint32_t root = 0);

}  // namespace qel::explorer
