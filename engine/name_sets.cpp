// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/name_sets.h"

namespace qel::engine {

namespace {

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

std::size_t NameSets::Hash::operator()(std::uint64_t key) const { return static_cast<std::size_t>(mix(key)); }

std::size_t NameSets::Hash::operator()(const Node& node) const {
    return static_cast<std::size_t>(mix(pair(node.name, node.left) ^ mix(node.right)));
}

NameSets::NameSets() { clear(); }

void NameSets::clear() {
    m_entries.assign(1, Entry{0, kEmpty, kEmpty, 0});
    m_interned.clear();
    m_unions.clear();
    m_removals.clear();
}

std::size_t NameSets::bytesInUse() const {
    // A node-based table holds about a key, a value and two words per entry.
    constexpr std::size_t kPerMemo = sizeof(std::uint64_t) + sizeof(NameSetId) + 2 * sizeof(void*);
    constexpr std::size_t kPerNode = sizeof(Node) + sizeof(NameSetId) + 2 * sizeof(void*);
    return m_entries.capacity() * sizeof(Entry) + m_interned.size() * kPerNode +
           (m_unions.size() + m_removals.size()) * kPerMemo;
}

NameSetId NameSets::make(NameId name, NameSetId left, NameSetId right) {
    auto [at, added] = m_interned.try_emplace(Node{name, left, right}, 0);
    if (added) {
        at->second = static_cast<NameSetId>(m_entries.size());
        m_entries.push_back({name, left, right, 1 + m_entries[left].size + m_entries[right].size});
    }
    return at->second;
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
    if (higherPriority(b.name, a.name))
        return make(b.name, b.left, join(b.right, above));
    return make(a.name, join(below, a.left), a.right);
}

NameSetId NameSets::unite(NameSetId a, NameSetId b) {
    if (a == b || b == kEmpty)
        return a;
    if (a == kEmpty)
        return b;
    if (a > b)
        std::swap(a, b);
    const std::uint64_t key = pair(a, b);
    if (auto found = m_unions.find(key); found != m_unions.end())
        return found->second;
    const NameSetId united = uniteUncached(a, b);
    if (m_unions.size() >= kMostRemembered)
        m_unions.clear();
    m_unions.emplace(key, united);
    return united;
}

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
    if (!contains(set, name))
        return set;
    const std::uint64_t key = pair(set, name);
    if (auto found = m_removals.find(key); found != m_removals.end())
        return found->second;
    const NameSetId rest = withoutUncached(set, name);
    if (m_removals.size() >= kMostRemembered)
        m_removals.clear();
    m_removals.emplace(key, rest);
    return rest;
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
