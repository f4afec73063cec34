// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sets of names of any size, each kept once: a set is a 4-byte id, equal sets
// have equal ids, and a set shares its parts with the sets it was made from.
//
// A set is a treap ordered by name whose priorities are hashes of the names,
// so its shape follows from its members alone; every tree node is interned,
// so each shape exists once.  Adding a name to a set of n makes O(log n) new
// tree nodes, and unions and removals already made are answered from a memo:
// a term rebuilt node for node asks for the same sets again and gets them at
// the cost of a lookup.  No set is freed before `clear`; the memo is dropped
// when it grows large, and a long run that has made very many sets is told
// so (`isFull`) and makes no more.

#include "engine/name_table.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qel::engine {

using NameSetId = std::uint32_t;

class NameSets {
public:
    static constexpr NameSetId kEmpty = 0;

    NameSets();

    NameSetId single(NameId name) { return make(name, kEmpty, kEmpty); }
    NameSetId unite(NameSetId a, NameSetId b);
    NameSetId without(NameSetId set, NameId name);
    bool contains(NameSetId set, NameId name) const;
    std::uint32_t size(NameSetId set) const { return m_entries[set].size; }
    // Calls `visit` with every name of the set, in the order of the names' ids.
    template <class Visit>
    void forEach(NameSetId set, Visit&& visit) const {
        if (set == kEmpty)
            return;
        const Entry& e = m_entries[set];
        forEach(e.left, visit);
        visit(e.name);
        forEach(e.right, visit);
    }

    // True once so many sets are made that the caller should stop asking for
    // new ones; each call makes O(log n) at most.
    bool isFull() const { return m_entries.size() >= kMostEntries; }

    void clear();
    std::size_t bytesInUse() const;

private:
    static constexpr std::size_t kMostEntries = std::size_t{1} << 20;
    static constexpr std::size_t kMostRemembered = std::size_t{1} << 20;  // per memo
    struct Entry {
        NameId name;
        NameSetId left;   // the names below `name`
        NameSetId right;  // the names above it
        std::uint32_t size;
    };
    // The set of `name`, the names of `left` and those of `right`, where the
    // treap order holds: every name of `left` is below `name`, every name of
    // `right` above it, and `name` has the highest priority of them all.
    NameSetId make(NameId name, NameSetId left, NameSetId right);
    // The names of `set` below and above `name` (without `name` itself).
    std::pair<NameSetId, NameSetId> split(NameSetId set, NameId name);
    // Every name of `below` is below every name of `above`.
    NameSetId join(NameSetId below, NameSetId above);
    NameSetId uniteUncached(NameSetId a, NameSetId b);
    NameSetId withoutUncached(NameSetId set, NameId name);

    struct Node {
        NameId name;
        NameSetId left;
        NameSetId right;
        bool operator==(const Node&) const = default;
    };
    struct Hash {
        std::size_t operator()(std::uint64_t key) const;
        std::size_t operator()(const Node& node) const;
    };
    std::vector<Entry> m_entries;  // [kEmpty] is the empty set
    std::unordered_map<Node, NameSetId, Hash> m_interned;
    std::unordered_map<std::uint64_t, NameSetId, Hash> m_unions;    // by (smaller id, larger id)
    std::unordered_map<std::uint64_t, NameSetId, Hash> m_removals;  // by (set, name)
};

}  // namespace qel::engine
