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
#include <utility>
#include <vector>

namespace qel::engine {

using NameSetId = std::uint32_t;

class NameSets {
public:
    static constexpr NameSetId kEmpty = 0;

    NameSets();

    NameSetId single(NameId name);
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
    static constexpr std::size_t kMostRemembered = std::size_t{1} << 20;  // then the memo starts afresh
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
    enum Memo : std::uint32_t { Union = 1, Removal = 2 };
    // The memo's answer for `memo` of (a, b), else `work`'s, remembered.
    NameSetId remembered(std::uint32_t a, std::uint32_t b, Memo memo,
                         NameSetId (NameSets::*work)(NameSetId, std::uint32_t));

    // Ids by three words: an open-addressing table, since it is asked at
    // nearly every node a substitution builds.
    class IdTable {
    public:
        struct Key {
            std::uint32_t a, b, c;
            bool operator==(const Key&) const = default;
        };
        // The id stored for `key`, or false.
        bool find(const Key& key, NameSetId& id) const;
        void insert(const Key& key, NameSetId id);
        std::size_t size() const { return m_used; }
        void clear();
        std::size_t bytesInUse() const { return m_slots.capacity() * sizeof(Slot); }

    private:
        struct Slot {
            Key key;
            std::uint32_t idPlusOne;  // 0: empty
        };
        std::size_t home(const Key& key) const;
        void grow();
        std::vector<Slot> m_slots;
        std::size_t m_used = 0;
    };
    // The last answers, by a hash of their question, before the memo is
    // asked: small enough to stay in the processor's cache.
    struct Recent {
        IdTable::Key key;
        NameSetId id;
    };
    static constexpr std::size_t kRecentSlots = 4096;
    std::vector<Recent> m_recent;
    std::vector<NameSetId> m_singles;  // by name; kEmpty while not made
    std::vector<Entry> m_entries;      // [kEmpty] is the empty set
    IdTable m_interned;                // by (name, left, right)
    IdTable m_remembered;              // unions by (smaller id, larger id), removals by (set, name)
};

}  // namespace qel::engine
