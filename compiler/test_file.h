// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test files (".lct"): the include and define lines of a library, then any
// number of checks, each running to the next keyword or ";" as a definition
// does:
//
//   check [OPTIONS] TERM = EXPECTED     the normal forms are equal up to the
//                                       names of bound variables
//   check [OPTIONS] TERM == VALUE       TERM's normal form stands for VALUE:
//                                       6, true, false, [1, 2], (1, true)
//   check [OPTIONS] TERM diverges       no normal form within the limits
//
// OPTIONS, in brackets and separated by commas: one strategy (normal,
// applicative, leftmost) and the limits "steps N" and "objects N".  In a test
// file "check" is a keyword, and "program" has no place.
//
// This file only frames the checks: the terms, the expected terms and the
// definitions are left to the compiler's lexer, parser and resolver, which
// read them in place, so that their messages name the test file's lines and
// columns.

#include "compiler/diagnostics.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vrk {

// A test file's name holds this.
inline constexpr const char* kTestFileMarker = ".lct";

// A stretch of the test file's text.
struct TextSpan {
    std::size_t begin = 0;  // byte offsets, end excluded
    std::size_t end = 0;
    SourcePos pos;  // of the first token in it
};

enum class CheckRelation { Equal, Value, Diverges };
enum class CheckStrategy { Default, Normal, Applicative, Leftmost };

// A value a normal form can stand for: a Church numeral, a boolean, a list
// as a right fold, a pair.
struct CheckValue {
    enum class Kind { Number, Boolean, List, Pair } kind = Kind::Number;
    std::uint64_t number = 0;
    bool boolean = false;
    std::vector<CheckValue> items;  // a list's elements, a pair's two parts
};

// "6", "true", "[1, 2]", "(1, true)".
std::string valueText(const CheckValue& value);

struct CheckOptions {
    CheckStrategy strategy = CheckStrategy::Default;
    std::optional<std::uint64_t> steps;
    std::optional<std::uint32_t> objects;
};

struct CheckItem {
    SourcePos pos;  // of "check"
    CheckOptions options;
    CheckRelation relation = CheckRelation::Equal;
    TextSpan term;
    TextSpan expected;  // Equal only
    CheckValue value;   // Value only
    // The check as it reads without its options and comments, spaces
    // collapsed: "_fact _3 == 6".
    std::string text;
};

struct TestFile {
    std::string text;         // as read
    std::string definitions;  // the text with all but its includes and defines blanked
    std::vector<CheckItem> checks;
    std::vector<std::string> includes;  // the file names of its include lines, as written
};

// Frames the checks of `text`; what is wrong in the framing is reported to
// `diagnostics` under `file` (which throws TooManyErrors at its limit).
TestFile scanTestFile(std::string text, const std::string& file, Diagnostics& diagnostics);

// `text` up to the end of `span`, with everything before the span made blank
// and its line ends kept, so that what the span holds keeps its lines and
// columns, and its end is the end of the text.
std::string onlySpan(const std::string& text, const TextSpan& span);

}  // namespace vrk
