// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Term snapshots as text in the interpreter's notation, with where each node
// stands in the text (for highlighting), subterms named by declarations shown
// by their names, and a reader of that notation back into a snapshot.

#include "engine/term_snapshot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qel::explorer {

using engine::TermSnapshot;

struct NamedTerm {
    std::string name;
    std::shared_ptr<const TermSnapshot> term;
};

// A declaration's name for every node that equals a declaration (compared as
// retranslation compares: bound names aside), or that a pointer to one led
// to; empty for the rest.  Declarations later in the list are tried first.
std::vector<std::string> markNames(const TermSnapshot& term, const std::vector<NamedTerm>& declarations);

struct TextOptions {
    bool showRenaming = false;                          // names whole, or without their renaming suffix
    bool useNames = true;                               // named subterms shown by their names
    const std::vector<std::string>* names = nullptr;    // from markNames; none: the snapshot's own labels
    const std::set<std::uint32_t>* expanded = nullptr;  // named subterms shown in full all the same
};

struct TermText {
    std::string text;
    // Per node: its first character and one past its last; both 0 for a node
    // hidden inside a subterm shown by its name.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
};

// The subterm at `root` (the whole term by default).
TermText renderText(const TermSnapshot& term, const TextOptions& options = {}, std::uint32_t root = 0);

// The name as shown: whole, or up to its first "_" (a name that begins with
// "_" stays whole: declarations are named so).
std::string_view shownName(std::string_view name, bool showRenaming);

// The redex of a beta reduction, (abstraction argument), as one term: the
// abstraction's nodes follow the root, the argument's follow them.
TermSnapshot applied(const TermSnapshot& abstraction, const TermSnapshot& argument);
// The variables of `abstraction`'s body that its own binder binds.
std::set<std::uint32_t> boundOccurrences(const TermSnapshot& abstraction);
// The nodes of `result` that are copies of the argument: where the bound
// occurrences of the abstraction's body stood (their subterms whole).
std::set<std::uint32_t> substitutedCopies(const TermSnapshot& abstraction, const TermSnapshot& result);

// Reads the notation "(~x.body)", "(f a)", names; nothing when the text is no
// term.  Every variable is bound by the innermost abstraction of its name.
std::optional<TermSnapshot> parseTerm(std::string_view text);

}  // namespace qel::explorer
