// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The leftmost-outermost strategy written as plainly as its definition:
// find the leftmost-outermost redex of the whole term, replace it by the
// abstraction's body with the argument substituted, repeat.  Substitution is
// the textbook's, made capture-free by the renaming rules: an abstraction
// over n that would capture a variable of the argument is renamed to the
// first of b1, b2, ... (b the part of n before its first "_", "v" when that
// is empty) that neither the argument nor the body leaves free as a Variable
// or holds as a Free node, the renaming being itself such a substitution.
//
// It works on snapshots (pointers followed), where any redex can be chosen,
// so it is both the reference the machine is held to and what the step view
// contracts with.  Every step rewrites the whole term: it is for small terms.

#include "engine/term_snapshot.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qel::engine {

// The applications whose function part is an abstraction, in prefix order:
// the first is the leftmost-outermost redex.
std::vector<std::uint32_t> redexesOf(const TermSnapshot& term);
bool isRedex(const TermSnapshot& term, std::uint32_t node);

struct Contraction {
    TermSnapshot term;                  // the whole term after the step
    std::uint32_t result = 0;           // where the contractum stands
    std::vector<std::uint32_t> copies;  // the roots of the argument's copies in it
};

// Contracts the redex at `redex` (which isRedex).  Subterms the step leaves
// as they were keep their labels.
Contraction contract(const TermSnapshot& term, std::uint32_t redex);

struct RewriteOutcome {
    TermSnapshot term;
    std::uint64_t steps = 0;
    bool normalForm = false;  // false: the step limit came first
};

// Leftmost-outermost steps until the normal form or `maxSteps` steps;
// `beforeStep` sees the term and the redex of every step, numbered from 1.
using StepObserver = std::function<void(const TermSnapshot& term, std::uint32_t redex, std::uint64_t step)>;
RewriteOutcome reduceLeftmost(TermSnapshot term, std::uint64_t maxSteps, const StepObserver& beforeStep = {});

// The term as working nodes of `graph`, to be shown as the engine shows
// terms; `byIndex` receives the node built for each snapshot node.
Node* buildTerm(TermGraph& graph, const TermSnapshot& term, std::vector<Node*>* byIndex = nullptr);

}  // namespace qel::engine
