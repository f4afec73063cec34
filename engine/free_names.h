// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names a term leaves free: the Variables not bound inside it and the Free
// nodes in it, pointers followed as `occursFree` follows them (a remembered
// value first, else the target).  Substitution asks this once per beta
// reduction to see whether an abstraction in the body could capture a
// variable of the argument; it is nearly always empty.

#include "engine/term_graph.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace qel::engine {

// Names each kept once, in the order they came; past a few of them an index
// answers whether one is there, so gathering n names costs O(n).
class NameList {
public:
    NameList() = default;
    NameList(const NameList& other) : m_names(other.m_names) { index(); }
    NameList& operator=(const NameList& other) {
        m_names = other.m_names;
        m_index.reset();
        index();
        return *this;
    }
    NameList(NameList&&) noexcept = default;
    NameList& operator=(NameList&&) noexcept = default;

    bool contains(NameId name) const {
        if (m_index)
            return m_index->count(name) != 0;
        for (NameId n : m_names)
            if (n == name)
                return true;
        return false;
    }
    void addOnce(NameId name) {
        if (contains(name))
            return;
        m_names.push_back(name);
        if (m_index)
            m_index->insert(name);
        else
            index();
    }
    bool empty() const { return m_names.empty(); }
    void clear() {
        m_names.clear();
        m_index.reset();
    }
    const std::vector<NameId>& names() const { return m_names; }

private:
    static constexpr std::size_t kScanned = 16;
    void index() {
        if (m_names.size() > kScanned)
            m_index = std::make_unique<std::unordered_set<NameId>>(m_names.begin(), m_names.end());
    }
    std::vector<NameId> m_names;
    std::unique_ptr<std::unordered_set<NameId>> m_index;  // only once the names are many
};

class FreeNames {
public:
    bool hasVariable(NameId name) const { return m_variables.contains(name); }
    // A Variable or a Free node of that name.
    bool hasAny(NameId name) const { return m_variables.contains(name) || m_frees.contains(name); }
    bool noVariables() const { return m_variables.empty(); }
    void addVariable(NameId name) { m_variables.addOnce(name); }
    void addFree(NameId name) { m_frees.addOnce(name); }
    void clear() {
        m_variables.clear();
        m_frees.clear();
    }
    const std::vector<NameId>& variables() const { return m_variables.names(); }
    const std::vector<NameId>& frees() const { return m_frees.names(); }

private:
    NameList m_variables;
    NameList m_frees;
};

// Works out FreeNames of terms.  What a loaded subterm leaves free is
// remembered per node number: for good once the answer can no longer change
// (no pointer in it leads to a value still to come), otherwise for the one
// question only.  A pointer's answer is remembered the same way.  Without
// `followValues` a pointer stands for its target alone, as the renderings
// show it, and every answer lasts.
class FreeNameCollector {
public:
    explicit FreeNameCollector(const TermGraph& graph, bool followValues = true)
        : m_graph(graph), m_followValues(followValues) {}

    // Adds the names `node` leaves free to `out`.
    void collect(const Node* node, FreeNames& out);
    // Adds only the Variables `node` leaves free to `out` (Free nodes may be
    // left out), trusting and setting kLeavesNoVariableFree on working terms.
    void collectVariables(Node* node, FreeNames& out);
    // Does a Variable of that name occur free in the loaded term?  Answered
    // from what is remembered, so asking again costs little.
    bool leavesFreeLoaded(const Node* node, NameId name);
    // What the term a pointer leads to leaves free.
    const FreeNames& pointerTargetNames(std::int32_t target);

private:
    struct Remembered {
        FreeNames names;
        std::uint32_t question = 0;
        bool lasting = false;
    };
    struct Pending {
        const Node* node;
        std::uint32_t scopeDepth;
    };
    // Adds what `root` leaves free to `out`; returns whether every answer met
    // can no longer change.  Loaded subterms below a working part are answered
    // from what is remembered for them.
    bool walk(const Node* root, FreeNames& out, bool rememberLoaded, bool trustMarks = false);
    const Remembered& pointerNames(std::int32_t target);
    const Remembered& loadedNames(const Node* node);
    Remembered& slot(std::vector<std::int32_t>& index, std::int32_t number);

    const TermGraph& m_graph;
    const bool m_followValues;
    std::vector<std::int32_t> m_byTarget;  // per node number: 1 + index into m_remembered, or 0
    std::vector<std::int32_t> m_byNode;
    std::vector<Remembered> m_remembered;
    std::vector<Pending> m_pending;  // shared by nested walks, each above its own base
    std::vector<NameId> m_scope;
    std::uint32_t m_question = 1;  // remembered entries start at 0: none is current
};

}  // namespace qel::engine
