// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/term_graph.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace qel::engine {

namespace {

// Sizes stop growing here. Pointers let a small graph stand for a huge term: if each of 70 levels
// uses the next twice, the size passes 2 to the power 70, which no 64-bit integer holds.
constexpr std::int64_t kSizeCeiling = std::int64_t{1} << 62;

// Tests before adding, so the sum cannot overflow while both operands lie between 0 and the
// ceiling. The ceiling is absorbing: once a total has reached it, adding further sizes leaves it
// there.
std::int64_t addSizes(std::int64_t a, std::int64_t b) { return (a >= kSizeCeiling - b) ? kSizeCeiling : a + b; }

}  // namespace

// ---- NodePool -----------------------------------------------------------

Node* NodePool::allocate() {
    Node* node = allocateUnset();
    // Whatever builds the node, the reduction's notes start empty.
    node->pass.end = nullptr;
    node->pass.steps = 0;
    node->summary.flags = 0;
    return node;
}

void NodePool::addChunk() {
    // The nodes are left uninitialised, which spares writing a whole chunk that allocation fills
    // node by node. Chunks are kept by pointer, so adding one moves no existing node.
    m_chunks.push_back(std::make_unique_for_overwrite<Node[]>(kChunkNodes));
    m_next = m_chunks.back().get();
    m_end = m_next + kChunkNodes;
}

void NodePool::clear() {
    m_chunks.clear();
    m_freeList = m_next = m_end = nullptr;
}

// ---- TermGraph ----------------------------------------------------------

// ---- ZeroedPages --------------------------------------------------------

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}  // namespace

ZeroedPages::ZeroedPages(std::size_t bytes) {
    // Mapped memory is zero and taken from the system as it is first written.
    // Large tables ask for huge pages: a node array written from end to end
    // then costs a page fault per 2 MB instead of per 4 kB.
    const bool huge = bytes >= kHugePage;
    m_bytes = std::max<std::size_t>(bytes, 1) + (huge ? kHugePage : 0);
    void* mapped = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    m_mapping = mapped;
    char* start = static_cast<char*>(mapped);
    if (huge) {
        start += (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
        ::madvise(start, bytes, MADV_HUGEPAGE);
    }
    m_start = start;
}

void ZeroedPages::populate(std::size_t offset, std::size_t bytes) {
    char* const end = static_cast<char*>(m_mapping) + m_bytes;
    char* const from = static_cast<char*>(m_start) + offset;
    if (from < end)
        ::madvise(from, std::min<std::size_t>(bytes, static_cast<std::size_t>(end - from)), MADV_POPULATE_WRITE);
}

ZeroedPages::~ZeroedPages() {
    if (m_mapping)
        ::munmap(m_mapping, m_bytes);
}

ZeroedPages& ZeroedPages::operator=(ZeroedPages&& other) noexcept {
    if (this != &other) {
        if (m_mapping)
            ::munmap(m_mapping, m_bytes);
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_start = std::exchange(other.m_start, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

// ---- TermGraph ----------------------------------------------------------

void TermGraph::createTables(std::int32_t count) {
    // Zeroed memory is a table of empty slots.
    auto slots = static_cast<std::size_t>(count);
    m_loadedStorage = ZeroedPages(slots * sizeof(Node));
    m_loaded = static_cast<Node*>(m_loadedStorage.start());
    m_valuePages.clear();
    m_valuePages.resize((slots >> kValuePageBits) + 1);
    m_addressCount = count;
    m_loadedNodes = 0;
}

// Addresses start at 1, so `number` must lie between 1 and the address count; 0 would wrap to a
// huge index. A new page is zeroed, so a slot never written reads as null.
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
    ++valueTableUse.writes;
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
        if (n->summary.flags & kSummaryCounted) {
            count += n->summary.workingCount;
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

// The frames share one list of binders, each noting how much of it applies. In (\x. (\y. y) x) the
// left part extends the list to x, y; the right part cuts it back to x and finds its binder. This
// works because a subterm changes only entries beyond its own depth.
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
            // The target is judged without the binders collected here, so a variable free in it is
            // not bound by an abstraction around the pointer.
            if (!isClosedTarget(n->target))
                return false;
            break;
        default: break;
        }
    }
    return true;
}

void TermGraph::prepareLoadedPiece(std::int32_t number) {
    if (number < 1 || number > m_addressCount || m_loadedNodes < (number - 1) / 2)
        return;
    const std::int32_t slots = std::min(kLoadedPieceSlots, m_addressCount - (number - 1));
    m_loadedStorage.populate(static_cast<std::size_t>(number - 1) * sizeof(Node),
                             static_cast<std::size_t>(slots) * sizeof(Node));
}

Node* TermGraph::createLoadedNode(NodeKind kind, std::int32_t number) {
    Node* node;
    if (number >= 1 && number <= m_addressCount && !m_loaded[number - 1].occupied) {
        node = &m_loaded[number - 1];
        node->occupied = 1;
        ++m_loadedNodes;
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
    node->pass.end = nullptr;
    node->pass.steps = 0;
    node->summary.flags = 0;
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
        n->pass.end = nullptr;  // it would lead into the original
        n->pass.steps = 0;      // the summary holds for the copy as well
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

// Releasing two counted Shares of a 5-node term takes off 10 objects, 5 for each. The shared nodes
// themselves go with the second Share and take off no objects, only live nodes.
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
                // The root is read before dropShared empties the entry, and the Share is freed
                // only at the end of the round because dropShared still needs its target.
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
    if (moved->pass.end == root)
        moved->pass.end = moved;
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
    root->pass.end = nullptr;
    root->pass.steps = 0;
}

// The new Share costs one node but counts as many objects as a real copy of the term.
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
    if (share->pass.end == made)
        share->pass.end = share;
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
        // Tests the kind afresh, since a Share has just become the root of its term; this way
        // Shares inside that term are found as well.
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
            if (const std::int64_t known = targetSize(n->target); known >= 0)
                total = addSizes(total, known);
            else
                stack.push_back(lookup(n->target));
            break;
        default: break;
        }
    }
    return std::min(total, atMost);
}

// A pointer read after the whole of its target cannot lie on a cycle: what
// the target reaches was read before it, through pointers that named what
// was read before them in turn.  The compiler writes every pointer after
// its target; a file with a pointer that names a node read only in part
// is walked for cycles.
void TermGraph::loadedPointer(const Node* pointer) {
    if (!pointer->occupied)
        return;  // an unregistered node: the file is refused anyway
    // A registered node stays registered: a pointer to a node read before it
    // passes the check at once; the others wait for it.
    const Node* target = lookup(pointer->target);
    if (target)
        notePointerTarget(pointer->target);
    else
        m_loadedPointers.push_back(pointer->number);
    const bool whole = target && target != pointer &&
                       (target->kind == NodeKind::Abstraction   ? target->left != nullptr
                        : target->kind == NodeKind::Combination ? target->right != nullptr
                                                                : true);
    m_forwardPointers = m_forwardPointers || !whole;
}

void TermGraph::notePointerTarget(std::int32_t target) {
    if (m_pointerTargets.empty())
        m_pointerTargets.assign(static_cast<std::size_t>(m_addressCount), 0);
    std::uint8_t& named = m_pointerTargets[static_cast<std::size_t>(target - 1)];
    if (named == 0)
        m_targetNumbers.push_back(target);
    named = 1;
}

bool TermGraph::checkLoadedGraph() {
    if (m_unsound)
        return false;
    // Which numbers pointers name is known from here on: the value table
    // keeps values for those only (see `memoize`).
    if (m_pointerTargets.empty() && declarationCount > 0)
        m_pointerTargets.assign(static_cast<std::size_t>(m_addressCount), 0);
    for (std::int32_t number : m_loadedPointers) {
        const std::int32_t target = m_loaded[number - 1].target;
        if (!lookup(target))
            return false;
        notePointerTarget(target);
    }
    std::deque<std::int32_t>().swap(m_loadedPointers);
    std::sort(m_targetNumbers.begin(), m_targetNumbers.end());
    m_targetsKnown = true;
    return !m_forwardPointers || measureTargets();
}

// Measures every target by walking from it; false when a walk meets a cycle.
// A cycle can only run through a pointer, so walking from every target finds
// every cycle.
bool TermGraph::measureTargets() {
    m_targetSizes.assign(m_targetNumbers.size(), 0);
    m_targetsMeasured = true;
    // The walk's marks start clear; after a stamped walk they are cleared
    // here, as `newStamp` clears them when its stamps run out.
    if (m_stamp != 0)
        for (std::int32_t i = 0; i < m_addressCount; ++i)
            m_loaded[i].mark = 0;
    for (std::int32_t number : m_targetNumbers)
        m_loaded[number - 1].mark = kWalkTarget;
    m_openTargets.reserve(m_targetNumbers.size());
    bool acyclic = true;
    for (std::size_t i = 0; i < m_targetNumbers.size() && acyclic; ++i)
        acyclic = walkFromTarget(&m_loaded[m_targetNumbers[i] - 1]);
    for (std::int32_t number : m_targetNumbers)
        m_loaded[number - 1].mark = 0;
    std::vector<std::uint32_t>().swap(m_openTargets);
    return acyclic;
}

// A depth-first walk through links and pointers that uses no stack beside the
// nodes: a node on the walk's path links to the one it was reached from
// through `pass.end`, and its `mark` holds its colour and which child comes
// next.  A node left behind is white again, except a target, which stays
// black until the check ends: every other node is reached only once, from
// the node whose record holds it.  Each target on the path adds up its size
// in its slot of `m_targetSizes`; its parent target then takes it over.
bool TermGraph::walkFromTarget(Node* root) {
    if (root->mark & kWalkBlack)
        return true;
    auto child = [this](const Node* n, int index) -> Node* {
        switch (n->kind) {
        case NodeKind::Abstraction: return index == 0 ? n->left : nullptr;
        case NodeKind::Combination: return index == 0 ? n->left : index == 1 ? n->right : nullptr;
        case NodeKind::Pointer: return index == 0 ? lookup(n->target) : nullptr;
        default: return nullptr;
        }
    };
    auto add = [this](std::int64_t size) {
        std::int64_t& open = m_targetSizes[m_openTargets.back()];
        open = addSizes(open, size);
    };
    auto enter = [&](Node* n, Node* from) {
        n->pass.end = from;
        n->mark = static_cast<std::uint16_t>(n->mark | kWalkGrey);
        if (n->mark & kWalkTarget)
            m_openTargets.push_back(static_cast<std::uint32_t>(targetIndex(n->number)));
        add(1);
    };
    m_openTargets.clear();
    enter(root, nullptr);
    Node* n = root;
    for (;;) {
        const int next = n->mark >> kWalkChildShift;
        n->mark = static_cast<std::uint16_t>((n->mark & (kWalkColour | kWalkTarget)) | (next + 1) << kWalkChildShift);
        if (Node* c = child(n, next)) {
            if (c->mark & kWalkGrey)
                return false;
            if (c->mark & kWalkBlack) {
                add(m_targetSizes[targetIndex(c->number)]);
            } else {
                enter(c, n);
                n = c;
            }
            continue;
        }
        Node* from = n->pass.end;
        n->pass.end = nullptr;
        if (n->mark & kWalkTarget) {
            n->mark = kWalkTarget | kWalkBlack;
            const std::int64_t size = m_targetSizes[m_openTargets.back()];
            m_openTargets.pop_back();
            if (!m_openTargets.empty())
                add(size);
        } else {
            n->mark = 0;
        }
        if (n == root)
            return true;
        n = from;
    }
}

std::size_t TermGraph::targetIndex(std::int32_t number) const {
    return static_cast<std::size_t>(std::lower_bound(m_targetNumbers.begin(), m_targetNumbers.end(), number) -
                                    m_targetNumbers.begin());
}

std::int64_t TermGraph::targetSize(std::int32_t number) {
    if (!m_targetsMeasured)
        measureTargets();
    const std::size_t at = targetIndex(number);
    return at < m_targetNumbers.size() && m_targetNumbers[at] == number ? m_targetSizes[at] : -1;
}

std::uint16_t TermGraph::newStamp() {
    // When the counter wraps to 0, old marks could equal stamps about to be given out again. All
    // are cleared and counting restarts at 1, which leaves 0 for nodes never marked.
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
    nameSets.clear();
    m_loadedStorage = ZeroedPages();
    m_loaded = nullptr;
    m_addressCount = 0;
    m_targetNumbers.clear();
    m_targetSizes.clear();
    m_targetsMeasured = false;
    m_loadedPointers.clear();
    m_forwardPointers = false;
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
           declarations.capacity() * sizeof(DeclarationEntry) + names.bytesUsed() + nameSets.bytesInUse();
}

}  // namespace qel::engine
