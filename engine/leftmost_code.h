// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The loaded program as code for the leftmost-outermost machine.  Each loaded
// term that the program reaches (the program term and every pointer target)
// becomes a unit of instructions, compiled once however many pointers name
// it.  Inside a unit a variable is found by its distance to its binder; a
// variable that the unit leaves free is looked up by name where the unit is
// entered, as the pointer's text would bind it.

#include "engine/term_graph.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qel::engine::leftmost {

using CodeIndex = std::uint32_t;

enum class Op : std::uint8_t {
    Lam,       // `a`: the body
    App,       // `a`: the function part, `b`: the argument
    Var,       // `a`: binders between the occurrence and its own (0: the innermost)
    NamedVar,  // a Variable its unit leaves free: bound by name where the unit is entered, else free
    Leaf,      // a Free node
    Jump,      // `a`: a unit that leaves no Variable free; it runs without an environment
    OpenJump,  // `a`: a unit that leaves a Variable free; it runs in the environment of the pointer
};

struct Instruction {
    Op op;
    bool closed;  // leaves no Variable free: needs no environment
    CodeIndex a = 0;
    CodeIndex b = 0;
    // The innermost entries of its environment that the code never looks
    // at: a closure of it keeps the environment without them, so that it
    // does not hold on to arguments it cannot use.
    std::uint32_t skip = 0;
    const Node* node = nullptr;  // the loaded node: names and numbers of what the machine builds
};

// What a piece of code leaves free, relative to its own place: the distances
// of the binders outside it that it uses (0 the innermost), the Variables it
// leaves free by name, and the names of its Free nodes; each listed once.
struct FreeRefs {
    std::vector<std::uint32_t> distances;
    std::vector<NameId> named;
    std::vector<NameId> frees;
};

class Code {
public:
    explicit Code(const TermGraph& graph) : m_graph(graph) {}

    // Compiles the term at `root` (and every unit it reaches); returns its entry.
    CodeIndex compile(const Node* root);

    const Instruction& operator[](CodeIndex i) const { return m_code[i]; }
    NameId binderName(CodeIndex lam) const { return m_code[lam].node->name; }
    std::size_t size() const { return m_code.size(); }

    // Worked out when first asked and kept.
    const FreeRefs& freeRefs(CodeIndex i);

private:
    // What settling the units keeps per instruction while it works.
    struct Settling {
        std::vector<std::uint8_t> state;   // per unit start: 0 not settled, 1 closed, 2 open
        std::vector<std::uint32_t> reach;  // binders outside it needs, UINT32_MAX when it names one
        // The distances of the binders outside it that it uses, as bits for
        // the nearest 64 (`far` when a farther one is used too).
        std::vector<std::uint64_t> used;
        std::vector<std::uint8_t> far;
        std::vector<CodeIndex> starts;  // of the units, in order
        CodeIndex unitEnd(CodeIndex start, std::size_t size) const {
            auto next = std::upper_bound(starts.begin(), starts.end(), start);
            return next == starts.end() ? static_cast<CodeIndex>(size) : *next;
        }
    };
    CodeIndex compileUnit(const Node* root);
    void settleUnits();
    void settleUnit(CodeIndex start, Settling& s);
    void computeFreeRefs(CodeIndex i);
    static void addOnce(std::vector<std::uint32_t>& list, std::uint32_t value);

    const TermGraph& m_graph;
    std::vector<Instruction> m_code;
    std::unordered_map<const Node*, CodeIndex> m_units;  // by the loaded root
    std::unordered_map<CodeIndex, FreeRefs> m_freeRefs;
};

}  // namespace qel::engine::leftmost
