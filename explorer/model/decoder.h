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

// A run's result read as a value, or why it has none.  Only the result of a
// run that finished has a value: a broken-off run's term, however it looks,
// is not what the program stands for.
struct ResultValue {
    enum class Missing { No, Shape, BrokenOff, TooLarge };
    std::optional<std::string> value;
    Missing missing = Missing::No;

    // "the run was broken off", "the term is too large to decode"; empty when
    // there is a value or the term simply has none of the shapes.
    std::string reason() const;
};

ResultValue decodeResult(const engine::TermSnapshot& term, bool brokenOff);

// The line that `qel --decode` adds: "Value: 120\n", "Value: none\n" or
// "Value: none (the run was broken off)\n".
std::string valueLine(const ResultValue& result);

}  // namespace qel::explorer
