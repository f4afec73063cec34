#pragma once
// The names a term leaves free: the Variables not bound inside it and the Free
// nodes in it, pointers followed as `occursFree` follows them (a remembered
// value first, else the target).  Substitution asks this once per beta
// reduction to see whether an abstraction in the body could capture a
// variable of the argument; it is nearly always empty.

#include "engine/term_graph.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qel::engine {

class FreeNames {
public:
    bool hasVariable(NameId name) const { return contains(variables_, name); }
    // A Variable or a Free node of that name.
    bool hasAny(NameId name) const { return contains(variables_, name) || contains(frees_, name); }
    bool noVariables() const { return variables_.empty(); }
    void addVariable(NameId name) { addOnce(variables_, name); }
    void addFree(NameId name) { addOnce(frees_, name); }
    void add(const FreeNames& other);
    void clear() {
        variables_.clear();
        frees_.clear();
    }
    const std::vector<NameId>& variables() const { return variables_; }
    const std::vector<NameId>& frees() const { return frees_; }

private:
    static bool contains(const std::vector<NameId>& names, NameId name) {
        for (NameId n : names)
            if (n == name) return true;
        return false;
    }
    static void addOnce(std::vector<NameId>& names, NameId name) {
        if (!contains(names, name)) names.push_back(name);
    }
    std::vector<NameId> variables_;
    std::vector<NameId> frees_;
};

// Works out FreeNames of terms.  What a pointer leaves free is remembered per
// target number: for good once the answer can no longer change (it came from a
// remembered value, or from a target that can never receive one), otherwise
// for the one question only.  Without `followValues` a pointer stands for its
// target alone, as the renderings show it, and every answer lasts.
class FreeNameCollector {
public:
    explicit FreeNameCollector(const TermGraph& graph, bool followValues = true)
        : graph_(graph), followValues_(followValues) {}

    // Adds the names `node` leaves free to `out`.
    void collect(const Node* node, FreeNames& out);
    // What the term a pointer leads to leaves free.
    const FreeNames& pointerTargetNames(std::int32_t target) { return pointerNames(target).names; }
    // Forgets every remembered answer (a new program was loaded).
    void reset() { byTarget_.clear(); }

private:
    struct Remembered {
        FreeNames names;
        std::uint32_t question = 0;
        bool lasting = false;
    };
    struct Pending {
        const Node* node;
        std::size_t scopeDepth;
    };
    // Returns whether everything met can no longer change.
    bool walk(const Node* node, FreeNames& out);
    const Remembered& pointerNames(std::int32_t target);

    const TermGraph& graph_;
    const bool followValues_;
    std::unordered_map<std::int32_t, Remembered> byTarget_;
    std::uint32_t question_ = 1;  // remembered entries start at 0: none is current
};

}  // namespace qel::engine
