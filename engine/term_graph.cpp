// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/term_graph.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace qel::engine {

namespace {

constexpr std::int64_t kSizeCeiling = std::int64_t{1} << 62;

std::int64_t addSizes(std::int64_t a, std::int64_t b) { return (a >= kSizeCeiling - b) ? kSizeCeiling : a + b; }

}  // namespace

// ---- NameTable ----------------------------------------------------------

NameTable::NameTable() {
    m_entries.push_back({std::string_view{}, 0});
    m_index.emplace(std::string_view{}, 0);
}

NameId NameTable::intern(std::string_view text) {
    if (auto it = m_index.find(text); it != m_index.end())
        return it->second;
    const std::string& stored = m_storage.emplace_back(text);
    std::string_view view{stored};
    std::size_t cut = view.find('_');
    auto id = static_cast<NameId>(m_entries.size());
    m_entries.push_back({view, cut == std::string_view::npos ? view.size() : cut});
    m_index.emplace(view, id);
    return id;
}

std::size_t NameTable::bytesUsed() const {
    std::size_t bytes = m_entries.capacity() * sizeof(Entry) +
                        m_index.size() * (sizeof(void*) * 2 + sizeof(std::string_view) + sizeof(NameId));
    for (const std::string& s : m_storage)
        bytes += sizeof(std::string) + (s.size() > 15 ? s.capacity() : 0);
    return bytes;
}

// ---- NodePool -----------------------------------------------------------

Node* NodePool::allocate() {
    Node* node = allocateUnset();
    // Whatever builds the node, the reduction's notes start empty.
    node->passEnd = nullptr;
    node->passSteps = 0;
    node->summary = 0;
    return node;
}

void NodePool::addChunk() {
    m_chunks.push_back(std::make_unique_for_overwrite<Node[]>(kChunkNodes));
    m_next = m_chunks.back().get();
    m_end = m_next + kChunkNodes;
}

void NodePool::clear() {
    m_chunks.clear();
    m_freeList = m_next = m_end = nullptr;
}

// ---- TermGraph ----------------------------------------------------------

void TermGraph::FreeDeleter::operator()(Node* p) const { std::free(p); }

void TermGraph::createTables(std::int32_t count) {
    // Zeroed memory is a table of empty slots; the system maps it lazily.
    auto slots = static_cast<std::size_t>(count);
    Node* storage = static_cast<Node*>(std::calloc(slots == 0 ? 1 : slots, sizeof(Node)));
    if (!storage)
        throw std::bad_alloc();
    m_loadedStorage.reset(storage);
    m_loaded = storage;
    m_valuePages.clear();
    m_valuePages.resize((slots >> kValuePageBits) + 1);
    m_addressCount = count;
}

Node*& TermGraph::valueSlot(std::int32_t number) {
    auto index = static_cast<std::uint32_t>(number - 1);
    std::unique_ptr<Node*[]>& page = m_valuePages[index >> kValuePageBits];
    if (!page)
        page = std::make_unique<Node*[]>(std::size_t{1} << kValuePageBits);
    return page[index & kValuePageMask];
}

void TermGraph::accountUnreadValue(std::int32_t number, const Node* node) {
    std::uint8_t& state = m_pointerTargets[static_cast<std::size_t>(number - 1)];
    if (state != 0)
        return;
    state = 2;
    if (countsEveryObject())
        countObjects(workingNodeCount(node));
}

std::uint32_t TermGraph::workingNodeCount(const Node* node) {
    auto counts = [this](const Node* n) { return n && isWorking(n); };  // as `copy` decides
    std::uint32_t count = 0;
    std::vector<const Node*>& stack = m_countStack;
    stack.clear();
    if (counts(node))
        stack.push_back(node);
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n->kind == NodeKind::Share) {
            count += sharedOf(n).nodes;
            continue;
        }
        if (n->summary & kSummaryCounted) {
            count += n->workingCount;
            continue;
        }
        ++count;
        if (n->kind == NodeKind::Combination && counts(n->right))
            stack.push_back(n->right);
        if (counts(n->left))
            stack.push_back(n->left);
    }
    return count;
}

bool TermGraph::isClosedTerm(const Node* root) {
    // Walks the loaded term with the names bound above each node; a pointer
    // counts as closed only when its own target is.
    struct Frame {
        const Node* node;
        std::size_t bound;
    };
    std::vector<Frame> stack{{root, 0}};
    std::vector<NameId> bound;
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        const Node* n = f.node;
        if (!n)
            return false;
        bound.resize(f.bound);
        switch (n->kind) {
        case NodeKind::Variable:
            if (std::find(bound.begin(), bound.end(), n->name) == bound.end())
                return false;
            break;
        case NodeKind::Abstraction:
            bound.push_back(n->name);
            stack.push_back({n->left, bound.size()});
            break;
        case NodeKind::Combination:
            stack.push_back({n->right, f.bound});
            stack.push_back({n->left, f.bound});
            break;
        case NodeKind::Pointer:
            if (!isClosedTarget(n->target))
                return false;
            break;
        default: break;
        }
    }
    return true;
}

Node* TermGraph::createLoaded(NodeKind kind, std::int32_t number) {
    Node* node;
    if (number >= 1 && number <= m_addressCount && !m_loaded[number - 1].occupied) {
        node = &m_loaded[number - 1];
        node->occupied = 1;
    } else {
        node = m_pool.allocate();
        node->occupied = 0;  // freed with the pool; the file is rejected after loading
        m_unsound = true;
    }
    node->kind = kind;
    node->mark = 0;
    node->number = number;
    node->name = 0;
    node->label = 0;
    node->left = nullptr;
    node->right = nullptr;
    node->passEnd = nullptr;
    node->passSteps = 0;
    node->summary = 0;
    nodeCreated();
    return node;
}

Node* TermGraph::copyCounting(Node* node, bool counting) {
    // Working nodes are abstractions, combinations, Shares and the Variables
    // a renaming makes; every other node is registered.
    auto needsCopy = [this](const Node* n) { return n && isWorking(n); };
    if (!needsCopy(node))
        return node;
    // The nodes are counted once the copy is made: nothing reads the count
    // in between, and a budget it trips trips all the same.  A copy of a
    // Share is another Share, standing for the nodes of its term.
    std::uint32_t built = 0;
    std::uint64_t objects = 0;
    auto clone = [&](const Node* from) {
        Node* n = m_pool.allocateUnset();
        *n = *from;
        n->passEnd = nullptr;  // it would lead into the original
        n->passSteps = 0;      // the summary holds for the copy as well
        ++built;
        if (from->kind == NodeKind::Share) {
            SharedTerm& term = sharedOf(from);
            ++term.shares;
            objects += term.nodes;
        } else {
            ++objects;
        }
        return n;
    };
    auto account = [&] {
        nodesBuilt(built);
        if (counting)
            countObjects(static_cast<std::uint32_t>(std::min<std::uint64_t>(objects, UINT32_MAX)));
    };
    try {
        std::vector<Node*>& stack = m_copyStack;
        stack.clear();
        Node* root = clone(node);
        stack.push_back(root);
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (n->kind == NodeKind::Share)
                continue;
            if (n->kind == NodeKind::Combination && needsCopy(n->right)) {
                n->right = clone(n->right);
                stack.push_back(n->right);
            }
            if (needsCopy(n->left)) {
                n->left = clone(n->left);
                stack.push_back(n->left);
            }
        }
        account();
        return root;
    } catch (const std::bad_alloc&) {
        account();
        throw CopyFailure{};
    }
}

void TermGraph::releaseCounting(Node* node, bool counting) {
    if (!node || isRegistered(node))
        return;
    // Each node is released as counted or not: the term of a Share's last
    // copy was counted by its Shares.
    std::uint32_t freed = 0;
    std::uint64_t objects = 0;
    std::vector<std::pair<Node*, bool>>& stack = m_releaseStack;
    stack.clear();
    stack.emplace_back(node, counting);
    while (!stack.empty()) {
        auto [n, counted] = stack.back();
        stack.pop_back();
        if (n->kind == NodeKind::Share) {
            SharedTerm& term = sharedOf(n);
            if (counted)
                objects += term.nodes;
            if (--term.shares == 0) {
                stack.emplace_back(term.root, false);
                dropShared(n);
            }
        } else {
            if (counted)
                ++objects;
            if (n->kind == NodeKind::Combination && n->right && isWorking(n->right))
                stack.emplace_back(n->right, counted);
            if ((n->kind == NodeKind::Abstraction || n->kind == NodeKind::Combination) && n->left && isWorking(n->left))
                stack.emplace_back(n->left, counted);
        }
        m_pool.free(n);
        ++freed;
    }
    statistics.live -= freed;
    uncountObjects(static_cast<std::uint32_t>(std::min<std::uint64_t>(objects, UINT32_MAX)));
}

void TermGraph::shareInPlace(Node* root, std::uint32_t nodes) {
    Node* moved = m_pool.allocateUnset();
    *moved = *root;
    if (moved->passEnd == root)
        moved->passEnd = moved;
    nodesBuilt(1);
    std::int32_t index;
    if (!m_freeShared.empty()) {
        index = m_freeShared.back();
        m_freeShared.pop_back();
    } else {
        index = static_cast<std::int32_t>(m_shared.size());
        m_shared.emplace_back();
    }
    m_shared[static_cast<std::size_t>(index)] = SharedTerm{moved, 1, nodes};
    ++m_sharedCount;
    // The root keeps its summary, which tells of the shared term.
    root->kind = NodeKind::Share;
    root->left = moved;
    root->target = index;
    root->passEnd = nullptr;
    root->passSteps = 0;
}

Node* TermGraph::addShare(const Node* share) {
    Node* n = m_pool.allocateUnset();
    *n = *share;
    SharedTerm& term = sharedOf(share);
    ++term.shares;
    nodesBuilt(1);
    countObjects(term.nodes);
    return n;
}

void TermGraph::materialize(Node* share) {
    SharedTerm& term = sharedOf(share);
    Node* made = term.root;
    if (term.shares == 1) {
        dropShared(share);
    } else {
        made = copyCounting(term.root, false);
        --sharedOf(share).shares;
    }
    *share = *made;
    if (share->passEnd == made)
        share->passEnd = share;
    m_pool.free(made);
    --statistics.live;
}

void TermGraph::materializeAll(Node* term) {
    std::vector<Node*> stack{term};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n || isRegistered(n))
            continue;
        if (n->kind == NodeKind::Share)
            materialize(n);
        if (n->kind == NodeKind::Combination)
            stack.push_back(n->right);
        if (n->kind == NodeKind::Abstraction || n->kind == NodeKind::Combination)
            stack.push_back(n->left);
    }
}

void TermGraph::dropShared(const Node* share) {
    m_shared[static_cast<std::size_t>(share->target)] = SharedTerm{};
    m_freeShared.push_back(share->target);
    --m_sharedCount;
}

std::int64_t TermGraph::size(const Node* node, std::int64_t atMost) {
    std::int64_t total = 0;
    std::vector<const Node*>& stack = m_sizeStack;
    stack.clear();
    stack.push_back(node);
    while (!stack.empty() && total < atMost) {
        const Node* n = stack.back();
        stack.pop_back();
        if (!n)
            continue;
        if (n->kind == NodeKind::Share) {  // the size of the copy it stands for
            stack.push_back(n->left);
            continue;
        }
        total = addSizes(total, 1);
        switch (n->kind) {
        case NodeKind::Abstraction: stack.push_back(n->left); break;
        case NodeKind::Combination:
            stack.push_back(n->left);
            stack.push_back(n->right);
            break;
        case NodeKind::Pointer:
            if (auto it = m_targetSizes.find(n->target); it != m_targetSizes.end())
                total = addSizes(total, it->second);
            else
                stack.push_back(lookup(n->target));
            break;
        default: break;
        }
    }
    return std::min(total, atMost);
}

bool TermGraph::checkLoadedGraph() {
    if (m_unsound)
        return false;
    constexpr std::uint16_t kColour = 3, kGrey = 1, kBlack = 2, kTarget = 4;
    m_pointerTargets.assign(static_cast<std::size_t>(m_addressCount), 0);
    for (std::int32_t i = 0; i < m_addressCount; ++i) {
        Node* n = &m_loaded[i];
        if (!n->occupied || n->kind != NodeKind::Pointer)
            continue;
        Node* target = lookup(n->target);
        if (!target)
            return false;
        target->mark |= kTarget;
        m_pointerTargets[static_cast<std::size_t>(n->target - 1)] = 1;
    }
    m_closedTargets.assign(static_cast<std::size_t>(m_addressCount), 0);
    m_targetsKnown = true;

    struct Frame {
        Node* node;
        std::int64_t size;
        int next;
    };
    std::vector<Frame> stack;
    auto childOf = [this](const Node* n, int index) -> Node* {
        switch (n->kind) {
        case NodeKind::Abstraction: return index == 0 ? n->left : nullptr;
        case NodeKind::Combination: return index == 0 ? n->left : index == 1 ? n->right : nullptr;
        case NodeKind::Pointer: return index == 0 ? lookup(n->target) : nullptr;
        default: return nullptr;
        }
    };
    auto walk = [&](Node* root) {
        if (!root || (root->mark & kColour) == kBlack)
            return true;
        root->mark |= kGrey;
        stack.push_back({root, 1, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (Node* child = childOf(f.node, f.next++)) {
                std::uint16_t colour = child->mark & kColour;
                if (colour == kGrey)
                    return false;
                if (colour == kBlack) {
                    f.size = addSizes(f.size, m_targetSizes[child->number]);
                } else {
                    child->mark = static_cast<std::uint16_t>(child->mark | kGrey);
                    stack.push_back({child, 1, 0});
                }
                continue;
            }
            Node* done = f.node;
            std::int64_t size = f.size;
            done->mark = static_cast<std::uint16_t>((done->mark & ~kColour) | kBlack);
            if (done->mark & kTarget)
                m_targetSizes[done->number] = size;
            stack.pop_back();
            if (!stack.empty())
                stack.back().size = addSizes(stack.back().size, size);
        }
        return true;
    };
    bool acyclic = true;
    for (const DeclarationEntry& entry : declarations)
        acyclic = acyclic && walk(entry.term);
    acyclic = acyclic && walk(programTerm);
    for (std::int32_t i = 0; i < m_addressCount; ++i)
        m_loaded[i].mark = 0;
    return acyclic;
}

std::uint16_t TermGraph::newStamp() {
    if (++m_stamp == 0) {
        for (std::int32_t i = 0; i < m_addressCount; ++i)
            m_loaded[i].mark = 0;
        m_stamp = 1;
    }
    return m_stamp;
}

void TermGraph::clear() {
    releaseTerm(programTerm);
    programTerm = nullptr;
    for (DeclarationEntry& entry : declarations)
        releaseTerm(entry.normalForm);
    declarations.clear();
    for (std::unique_ptr<Node*[]>& page : m_valuePages)
        if (page)
            for (std::size_t i = 0; i <= kValuePageMask; ++i)
                releaseTerm(page[i]);
    m_valuePages.clear();
    m_valuePages.shrink_to_fit();
    m_pool.clear();
    m_loadedStorage.reset();
    m_loaded = nullptr;
    m_addressCount = 0;
    m_targetSizes.clear();
    m_pointerTargets.clear();
    m_pointerTargets.shrink_to_fit();
    m_closedTargets.clear();
    m_closedTargets.shrink_to_fit();
    m_targetsKnown = false;
    m_shared.clear();
    m_freeShared.clear();
    m_sharedCount = 0;
}

std::size_t TermGraph::bytesInUse() const {
    std::size_t pagesInUse = 0;
    for (const std::unique_ptr<Node*[]>& page : m_valuePages)
        pagesInUse += page ? 1 : 0;
    return m_pool.bytesReserved() + static_cast<std::size_t>(m_addressCount) * sizeof(Node) +
           m_valuePages.capacity() * sizeof(m_valuePages[0]) + pagesInUse * (sizeof(Node*) << kValuePageBits) +
           declarations.capacity() * sizeof(DeclarationEntry) + names.bytesUsed();
}

}  // namespace qel::engine
