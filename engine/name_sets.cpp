// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/name_sets.h"

#include <algorithm>

namespace qel::engine {

namespace {

// Each step can be undone (a shift-xor, or a multiplication by an odd number modulo 2^64), so
// different inputs give different outputs and distinct names get distinct priorities.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

std::uint64_t pair(std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; }

// A name's place in the heap order of every treap: the higher one is nearer
// the root.  Names are distinct, so ties are broken by the name.
bool higherPriority(NameId a, NameId b) {
    const std::uint64_t pa = mix(a), pb = mix(b);
    return pa != pb ? pa > pb : a > b;
}

}  // namespace

// Needs a non-empty table whose size is a power of two, since the mask replaces a modulo; `grow`
// keeps to this by starting at 64 slots and doubling.
std::size_t NameSets::IdTable::home(const Key& key) const {
    const std::uint64_t h = mix(pair(key.a, key.b) ^ mix(key.c));
    return static_cast<std::size_t>(h) & (m_slots.size() - 1);
}

bool NameSets::IdTable::find(const Key& key, NameSetId& id) const {
    if (m_slots.empty())
        return false;
    // Linear probing, wrapping at the end. An empty slot proves the key absent because entries are
    // never removed singly, and the loop ends because `insert` leaves at least half the slots
    // empty.
    for (std::size_t i = home(key);; i = (i + 1) & (m_slots.size() - 1)) {
        const Slot& slot = m_slots[i];
        if (slot.idPlusOne == 0)
            return false;
        if (slot.key == key) {
            id = slot.idPlusOne - 1;
            return true;
        }
    }
}

// Does not look for an existing `key`: callers insert only after `find` has failed.
void NameSets::IdTable::insert(const Key& key, NameSetId id) {
    // With 64 slots the 33rd key makes 66 > 64 and doubles the table; an unused table grows here
    // too, as 2 > 0.
    if (2 * (m_used + 1) > m_slots.size())
        grow();
    std::size_t i = home(key);
    while (m_slots[i].idPlusOne != 0)
        i = (i + 1) & (m_slots.size() - 1);
    m_slots[i] = {key, id + 1};
    ++m_used;
}

void NameSets::IdTable::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 64 : 2 * old.size(), Slot{{0, 0, 0}, 0});
    // The insertions below count the keys again. They fill at most a quarter of the new table, so
    // they cannot call `grow` in turn.
    m_used = 0;
    for (const Slot& slot : old)
        if (slot.idPlusOne != 0)
            insert(slot.key, slot.idPlusOne - 1);
}

void NameSets::IdTable::clear() {
    m_slots.clear();
    m_used = 0;
}

NameSets::NameSets() { clear(); }

void NameSets::clear() {
    // Entry 0 stands for the empty set; its size of 0 lets `make` add up the sizes of children
    // without testing for kEmpty.
    m_entries.assign(1, Entry{0, kEmpty, kEmpty, 0});
    m_interned.clear();
    m_remembered.clear();
    m_recent.clear();  // made when first asked
    m_singles.clear();
}

std::size_t NameSets::bytesInUse() const {
    return m_entries.capacity() * sizeof(Entry) + m_interned.bytesInUse() + m_remembered.bytesInUse() +
           m_recent.capacity() * sizeof(Recent) + m_singles.capacity() * sizeof(NameSetId);
}

// All tree nodes are made here, so equal triples share one id and sets can be compared by id.
NameSetId NameSets::make(NameId name, NameSetId left, NameSetId right) {
    const IdTable::Key key{name, left, right};
    NameSetId id;
    if (m_interned.find(key, id))
        return id;
    id = static_cast<NameSetId>(m_entries.size());
    m_entries.push_back({name, left, right, 1 + m_entries[left].size + m_entries[right].size});
    m_interned.insert(key, id);
    return id;
}

NameSetId NameSets::single(NameId name) {
    if (name >= m_singles.size())
        m_singles.resize(std::max<std::size_t>(name + 1, 2 * m_singles.size()), kEmpty);
    // The reference stays valid across `make`, which does not touch m_singles.
    NameSetId& id = m_singles[name];
    if (id == kEmpty)
        id = make(name, kEmpty, kEmpty);
    return id;
}

NameSetId NameSets::remembered(std::uint32_t a, std::uint32_t b, Memo memo,
                               NameSetId (NameSets::*work)(NameSetId, std::uint32_t)) {
    const IdTable::Key key{a, b, memo};
    if (m_recent.empty())
        m_recent.assign(kRecentSlots, Recent{{0, 0, 0}, kEmpty});  // memo 0 is no question
    Recent& recent = m_recent[(a * 0x9e3779b1u ^ b * 0x85ebca77u ^ memo) & (kRecentSlots - 1)];
    if (recent.key == key)
        return recent.id;
    NameSetId id;
    if (!m_remembered.find(key, id)) {
        // `work` may come back here for smaller sets and overwrite the slot of `recent`, but
        // m_recent is not resized, so the reference holds and is written last.
        id = (this->*work)(a, b);
        // Dropping the memo costs only repeated work: the ids point into m_entries, and m_interned
        // leads a repeated question to the same id.
        if (m_remembered.size() >= kMostRemembered)
            m_remembered.clear();
        m_remembered.insert(key, id);
    }
    recent = {key, id};
    return id;
}

bool NameSets::contains(NameSetId set, NameId name) const {
    while (set != kEmpty) {
        const Entry& e = m_entries[set];
        if (e.name == name)
            return true;
        set = name < e.name ? e.left : e.right;
    }
    return false;
}

std::pair<NameSetId, NameSetId> NameSets::split(NameSetId set, NameId name) {
    if (set == kEmpty)
        return {kEmpty, kEmpty};
    // A copy, not a reference: `make` in the recursion may reallocate m_entries. `join`,
    // `uniteUncached` and `withoutUncached` copy for the same reason.
    const Entry e = m_entries[set];
    if (e.name == name)
        return {e.left, e.right};
    if (name < e.name) {
        auto [below, above] = split(e.left, name);
        return {below, make(e.name, above, e.right)};
    }
    auto [below, above] = split(e.right, name);
    return {make(e.name, e.left, below), above};
}

NameSetId NameSets::join(NameSetId below, NameSetId above) {
    if (below == kEmpty)
        return above;
    if (above == kEmpty)
        return below;
    const Entry b = m_entries[below];
    const Entry a = m_entries[above];
    // The root with the higher priority stays on top, and the other tree is joined into its inner
    // side, which keeps both name order and heap order.
    if (higherPriority(b.name, a.name))
        return make(b.name, b.left, join(b.right, above));
    return make(a.name, join(below, a.left), a.right);
}

NameSetId NameSets::unite(NameSetId a, NameSetId b) {
    if (a == b || b == kEmpty)
        return a;
    if (a == kEmpty)
        return b;
    // A union does not depend on the order of its operands, so the smaller id goes first and both
    // orders share one memo entry.
    return a < b ? remembered(a, b, Union, &NameSets::uniteUncached)
                 : remembered(b, a, Union, &NameSets::uniteUncached);
}

// Both sets must be non-empty. If 5 has the highest priority, {3, 5} with {3, 4} keeps 5 as root,
// splits the other into {3, 4} and nothing, and unites {3} with {3, 4} on the left.
NameSetId NameSets::uniteUncached(NameSetId a, NameSetId b) {
    if (higherPriority(m_entries[b].name, m_entries[a].name))
        std::swap(a, b);
    const Entry root = m_entries[a];
    auto [below, over] = split(b, root.name);
    const NameSetId left = unite(root.left, below);
    const NameSetId right = unite(root.right, over);
    return make(root.name, left, right);
}

NameSetId NameSets::without(NameSetId set, NameId name) {
    // An absent name returns the same id, and `withoutUncached` relies on this test: it has no
    // stop at kEmpty.
    if (!contains(set, name))
        return set;
    return remembered(set, name, Removal, &NameSets::withoutUncached);
}

NameSetId NameSets::withoutUncached(NameSetId set, NameId name) {
    const Entry e = m_entries[set];
    if (e.name == name)
        return join(e.left, e.right);
    if (name < e.name)
        return make(e.name, withoutUncached(e.left, name), e.right);
    return make(e.name, e.left, withoutUncached(e.right, name));
}

}  // namespace qel::engine
