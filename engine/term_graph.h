// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The term graph: nodes, their pool, interned names and the per-number tables.
//
// Loaded nodes live in one array indexed by node number, so a node is
// registered exactly when it is the array element at its own number; working
// nodes come from a free-list pool.  Names and labels are interned, so a node
// is 64 bytes whatever its kind.

#include "engine/fast_paths.h"
#include "engine/name_sets.h"
#include "engine/name_table.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qel::engine {

// A Share is a working node that stands for a copy of a shared working term
// (`left`, its root, and `target`, its entry in the graph's shared terms):
// the copy is made only when something needs it (see `materialize`).
enum class NodeKind : std::uint8_t {
    Base = 0,
    Abstraction = 1,
    Combination = 2,
    Variable = 3,
    Free = 4,
    Pointer = 5,
    Share = 6
};

struct Node;

// What the next normal-order pass over a working node does, when known
// (`steps` above 0): it counts `steps` steps and changes nothing, except that
// it then evaluates the last child of `end` (a body or an argument) when that
// is set, `endDepth` levels below the node.  Only the reduction sets it.  A
// node whose note has an `end` has no summary: the next pass changes it.  A
// node whose note has no `end` keeps in `endDepth` what the reduction knows
// of the kinds of its free Variables (see reduction.cpp).
struct PassNote {
    Node* end;
    std::uint32_t steps;
    std::uint32_t endDepth;
};

// What substitution reads of a working subterm instead of walking it (see
// term_summary.h).  Its fields beyond `flags` count only as the flags say.
struct TermSummary {
    std::uint8_t flags : 4;      // kSummary* flags
    std::uint8_t freeCount : 4;  // the Variables it leaves free in `freeNames`, kFreeInSet or kFreeUnknown
    std::uint8_t binderBits;     // the names its abstractions bind, a bit each (`binderBit`)
    std::uint16_t rebuildPeak;   // kPeakUnknown when too high to tell
    std::uint32_t workingCount;  // the working nodes `copy` would build of it
    union {
        NameId freeNames[2];
        NameSetId freeSet;  // more than two: a set of the graph's `nameSets`
    };
};

// A node: its identity and the structure of the term, then the caches that
// the reduction keeps in working nodes.
struct Node {
    // Identity and structure.
    NodeKind kind;
    std::uint8_t occupied;  // loaded-array slot that holds a registered node
    std::uint16_t mark;     // loaded: scratch stamp for walks; working: kLeavesNoVariableFree or 0
    std::int32_t number;
    NameId name;
    NameId label;
    Node* left;  // the body of an abstraction
    union {
        Node* right;
        std::int32_t target;  // a pointer's target number, read from its record (a pointer keeps no name)
    };

    // Caches, in working nodes only.
    PassNote pass;
    TermSummary summary;
};
static_assert(sizeof(PassNote) == 16 && sizeof(TermSummary) == 16);
static_assert(sizeof(Node) == 64, "a node fills one cache line");

// `Node::summary` flags.
inline constexpr std::uint8_t kSummaryValid = 1;    // describes the subterm as it stands
inline constexpr std::uint8_t kSummaryNeutral = 2;  // rebuilt node for node: only working nodes, variables,
                                                    // free variables and pointers to closed abstractions
inline constexpr std::uint8_t kSummaryCounted = 4;  // `workingCount` holds
inline constexpr std::uint8_t kMostInlineFree = 2;
inline constexpr std::uint8_t kFreeInSet = 15;
inline constexpr std::uint8_t kFreeUnknown = 14;  // only when the graph's name sets are full
inline constexpr std::uint16_t kPeakUnknown = 0xffff;
inline constexpr std::uint8_t binderBit(NameId name) { return static_cast<std::uint8_t>(1u << (name % 8)); }

// Set on a working term found to leave no Variable free, for good (no pointer
// in it can change its answer).  Copies keep it; evaluation in place keeps it
// true, since it never adds a free variable.
inline constexpr std::uint16_t kLeavesNoVariableFree = 1;

// Thrown when copying a term runs out of memory; the run reports it apart
// from other allocation failures.
struct CopyFailure {};

// Zeroed memory mapped from the system, for tables that may be large.
class ZeroedPages {
public:
    ZeroedPages() = default;
    explicit ZeroedPages(std::size_t bytes);
    ~ZeroedPages();
    ZeroedPages(ZeroedPages&& other) noexcept { *this = std::move(other); }
    ZeroedPages& operator=(ZeroedPages&& other) noexcept;
    void* start() const { return m_start; }
    // Takes `bytes` from `offset` on from the system at once, where it can:
    // one call instead of a page fault per page.
    void populate(std::size_t offset, std::size_t bytes);

private:
    void* m_mapping = nullptr;
    void* m_start = nullptr;
    std::size_t m_bytes = 0;
};

// Fixed-size allocator for working nodes; released nodes are reused first.
class NodePool {
public:
    Node* allocate();
    // A node whose every field the caller sets.
    Node* allocateUnset() {
        if (Node* node = m_freeList) {
            m_freeList = node->left;
            return node;
        }
        if (m_next == m_end)
            addChunk();
        return m_next++;
    }
    void free(Node* node) {
        node->left = m_freeList;
        m_freeList = node;
    }
    void clear();
    std::size_t bytesReserved() const { return m_chunks.size() * kChunkNodes * sizeof(Node); }

private:
    void addChunk();
    static constexpr std::size_t kChunkNodes = 16384;
    std::vector<std::unique_ptr<Node[]>> m_chunks;
    Node* m_freeList = nullptr;
    Node* m_next = nullptr;
    Node* m_end = nullptr;
};

// What the run really allocated, apart from `objectCount`, which also counts
// the nodes that a fast path accounts for without building them.
struct NodeStatistics {
    std::int64_t created = 0;  // nodes built
    std::int64_t live = 0;     // nodes built and still alive
    std::int64_t peakLive = 0;
    // The highest `objectCount` reached.  Exact when the budget trips; else
    // it may miss nodes a fast path showed could not trip it (`budgetCouldTrip`).
    std::uint32_t peakObjects = 0;
};

struct DeclarationEntry {
    Node* term = nullptr;
    Node* normalForm = nullptr;
    NameId name = 0;
};

// What the object budget and the step limit act on; owned by the interpreter,
// written by other threads (stop), read at every step.  The step limit is an
// unsigned 64-bit count like the step counter it bounds.
struct RunControl {
    std::atomic<std::uint64_t>& maxSteps;
    std::atomic<std::int32_t>& stopRequested;
    std::int32_t maxObjects = 0;
    std::int32_t maxObjectsReached = 0;

    // Ends the run at its next step: the one way a run is stopped, by the
    // Stop command, the object budget and the stack guard alike.
    void stop() {
        maxSteps.store(0, std::memory_order_relaxed);
        stopRequested.store(1, std::memory_order_relaxed);
    }
};

class TermGraph {
public:
    explicit TermGraph(RunControl& control) : m_control(control) {}
    TermGraph(const TermGraph&) = delete;
    TermGraph& operator=(const TermGraph&) = delete;

    NameTable names;
    NameSets nameSets;  // the free Variables of summaries that hold more than a few
    std::vector<DeclarationEntry> declarations;
    std::int32_t declarationCount = 0;
    Node* programTerm = nullptr;
    std::int32_t objectCount = 0;
    NodeStatistics statistics;

    // Creates the address and value tables for numbers 1..count.
    void createTables(std::int32_t count);
    std::int32_t addressCount() const { return m_addressCount; }

    Node* lookup(std::int32_t number) const {
        if (number < 1 || number > m_addressCount)
            return nullptr;
        Node* slot = &m_loaded[number - 1];
        return slot->occupied ? slot : nullptr;
    }
    bool isRegistered(const Node* node) const { return node >= m_loaded && node < m_loaded + m_addressCount; }
    bool isWorking(const Node* node) const { return !isRegistered(node); }
    Node* valueOf(std::int32_t number) const {
        if (number < 1 || number > m_addressCount)
            return nullptr;
        auto index = static_cast<std::uint32_t>(number - 1);
        const Node* const* page = m_valuePages[index >> kValuePageBits].get();
        Node* value = page ? const_cast<Node*>(page[index & kValuePageMask]) : nullptr;
        if (!value && m_loaded[index].kind == NodeKind::Combination)
            ++valueTableUse.emptyReads;
        return value;
    }
    // Remembers a copy of `node` as the value of `number`; a filled slot stays.
    void memoize(std::int32_t number, Node* node) {
        if (declarationCount == 0 || number < 1 || number > m_addressCount)
            return;
        if (kFastPaths && !isPointerTarget(number))
            return accountUnreadValue(number, node);
        Node*& slot = valueSlot(number);
        if (slot == nullptr) {
            slot = copy(node);
            ++valueTableUse.writes;
        }
    }
    // How a walk used the value table: a walk that wrote nothing to it and
    // read no slot that a later write may fill does the same whenever it is
    // repeated on the same term.  Only combinations receive values.
    struct ValueTableUse {
        std::uint64_t writes = 0;      // slots filled, unread values accounted
        std::uint64_t emptyReads = 0;  // empty slots of combinations read
    };
    mutable ValueTableUse valueTableUse;
    // Only pointers read the value table; known once the loaded graph is checked.
    bool isPointerTarget(std::int32_t number) const {
        return !m_targetsKnown || m_pointerTargets[static_cast<std::size_t>(number - 1)] == 1;
    }
    // True while `objectCount` can be seen (a budget that can trip, or a
    // listener of the passes), so that nodes accounted without being built
    // must be counted.
    bool countsEveryObject() const {
        return objectCountWatched || static_cast<std::uint32_t>(m_control.maxObjects) != UINT32_MAX;
    }
    bool objectCountWatched = false;
    // True when the loaded term at `number`, a pointer target, has no free
    // variable, counting those of the terms its pointers name.  Its values
    // then have none either (evaluation never frees a variable), so no
    // substitution can change it.
    bool isClosedTarget(std::int32_t number) {
        if (!m_targetsKnown || number < 1 || number > m_addressCount)
            return false;
        if (m_closedTargets.empty())
            m_closedTargets.assign(static_cast<std::size_t>(m_addressCount), 0);
        std::uint8_t& state = m_closedTargets[static_cast<std::size_t>(number - 1)];
        if (state == 0)
            state = isClosedTerm(lookup(number)) ? 1 : 2;
        return state == 1;
    }
    // The number of nodes that `copy` of `node` would build.
    std::uint32_t workingNodeCount(const Node* node);

    // A loaded node of `kind` with the file's `number`: counted and registered
    // in its slot.  Returns nullptr for the kind Base (never a term node).
    // A number outside 1..addressCount or already taken leaves the node
    // unregistered and marks the graph unsound.
    Node* createLoaded(NodeKind kind, std::int32_t number) {
        if (((number - 1) & (kLoadedPieceSlots - 1)) == 0)
            prepareLoadedPiece(number);
        return createLoadedNode(kind, number);
    }
    // Tells of a loaded pointer whose target the loader has just set.
    void loadedPointer(const Node* pointer);

    // A working abstraction or combination that takes over `from`'s fields;
    // its links are set by the caller.
    Node* createWorking(const Node* from) {
        Node* node = m_pool.allocate();
        node->kind = from->kind;
        node->occupied = 0;
        node->mark = 0;
        node->number = from->number;
        node->name = from->name;
        node->label = from->label;
        node->left = nullptr;
        node->right = nullptr;
        nodeCreated();
        return node;
    }
    // A working Variable: made only when a substitution renames a binder, in
    // place of an occurrence whose number and label it takes over.
    Node* createVariable(NameId name, std::int32_t number, NameId label) {
        Node* node = m_pool.allocate();
        node->kind = NodeKind::Variable;
        node->occupied = 0;
        node->mark = 0;
        node->number = number;
        node->name = name;
        node->label = label;
        node->left = nullptr;
        node->right = nullptr;
        nodeCreated();
        return node;
    }
    // A working Combination of `left` applied to `right`, made where a run
    // that is ending keeps an application it did not reduce.  It counts as
    // an object but trips no budget: the run ends all the same, and its
    // statistics line stays the one the limit chose.
    Node* createHeldApplication(Node* left, Node* right) {
        Node* node = m_pool.allocate();
        node->kind = NodeKind::Combination;
        node->occupied = 0;
        node->mark = 0;
        node->number = 0;
        node->name = 0;
        node->label = 0;
        node->left = left;
        node->right = right;
        nodesBuilt(1);
        countObjectsWithoutBudget(1);
        return node;
    }
    // Destroys one working node (its links are already dealt with).
    void destroyWorking(Node* node) {
        nodeDestroyed();
        m_pool.free(node);
    }

    void nodeCreated() {
        nodesBuilt(1);
        countObjects(1);
    }
    // Nodes allocated, apart from what they count as objects.
    void nodesBuilt(std::uint32_t nodes) {
        statistics.created += nodes;
        statistics.live += nodes;
        if (statistics.live > statistics.peakLive)
            statistics.peakLive = statistics.live;
    }
    void nodeDestroyed() {
        --statistics.live;
        uncountObjects(1);
    }
    // The object budget's arithmetic, for built nodes and for nodes that are
    // accounted without being built alike.
    void countObjects(std::uint32_t nodes) {
        countObjectsWithoutBudget(nodes);
        if (static_cast<std::uint32_t>(objectCount) > static_cast<std::uint32_t>(m_control.maxObjects)) {
            m_control.maxObjectsReached = 1;
            m_control.stop();
        }
    }
    void countObjectsWithoutBudget(std::uint32_t nodes) {
        auto count = static_cast<std::uint32_t>(objectCount) + nodes;
        objectCount = static_cast<std::int32_t>(count);
        if (count > statistics.peakObjects)
            statistics.peakObjects = count;
    }
    // Whether holding `nodes` more for a moment could trip the budget.  A
    // fast path need not count nodes that the plain path would hold only for
    // a moment when they cannot; `peakObjects` then misses them.
    bool budgetCouldTrip(std::uint32_t nodes) const {
        auto count = static_cast<std::uint64_t>(static_cast<std::uint32_t>(objectCount)) + nodes;
        return count > static_cast<std::uint32_t>(m_control.maxObjects);
    }
    void uncountObjects(std::uint32_t nodes) {
        objectCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(objectCount) - nodes);
    }

    // A stop request (the Stop command, or the object budget spent).
    bool stopRequested() const { return m_control.stopRequested.load(std::memory_order_relaxed) != 0; }

    // Follows pointers and Shares until a node that is neither (or none).
    const Node* resolve(const Node* node) const {
        while (node && (node->kind == NodeKind::Pointer || node->kind == NodeKind::Share))
            node = node->kind == NodeKind::Pointer ? lookup(node->target) : node->left;
        return node;
    }
    bool isAbstraction(const Node* node) const {
        const Node* n = resolve(node);
        return n && n->kind == NodeKind::Abstraction;
    }
    bool isVariable(const Node* node) const {
        const Node* n = resolve(node);
        return n && n->kind == NodeKind::Variable;
    }

    // Copies the working part of a term and shares its registered part.
    Node* copy(Node* node) { return copyCounting(node, true); }
    // Disposes of a working subtree; stops at registered nodes.
    void release(Node* node) { releaseCounting(node, true); }

    // Shared terms: copies that are made only when needed.  The nodes of the
    // copies a Share stands for count as objects from the moment it is made,
    // as the copies would; `nodes` is that count (0 when nothing counts).
    // Turns the working term `root` into a Share of itself: its root moves
    // to a new node that the shared entry holds.
    void shareInPlace(Node* root, std::uint32_t nodes);
    // Another Share of the same term as `share`.
    Node* addShare(const Node* share);
    // Makes `share` the copy it stands for, in place: the last Share of a
    // term takes the term itself.
    void materialize(Node* share);
    // Materializes every Share in a working term.
    void materializeAll(Node* term);
    bool hasShares() const { return m_sharedCount != 0; }
    void releaseTerm(Node* node) {
        if (node && isWorking(node))
            release(node);
    }
    // Node count of the term with every pointer counted and followed.  The
    // count stops at `atMost`: a term that shares its parts may stand for
    // far more nodes than a walk can visit.
    std::int64_t size(const Node* node, std::int64_t atMost = std::numeric_limits<std::int64_t>::max());

    // After loading: true when every pointer names a registered node and no
    // chain of links and pointers leads back to where it started.
    bool checkLoadedGraph();

    // Releases every working term the tables hold and drops all nodes.
    void clear();
    std::size_t bytesInUse() const;

    // A fresh stamp for a walk that marks loaded nodes it has seen.
    std::uint16_t newStamp();

private:
    // The value table is paged: most numbers never receive a value, and a
    // page is made only when one of its numbers does.
    static constexpr std::uint32_t kValuePageBits = 10;
    static constexpr std::uint32_t kValuePageMask = (1u << kValuePageBits) - 1;
    Node*& valueSlot(std::int32_t number);
    // A value slot that no pointer reads stays empty; the copy it would hold
    // is counted against the budget all the same, once per number.
    void accountUnreadValue(std::int32_t number, const Node* node);

    // `counting` false: the nodes are already counted as objects (the copy a
    // Share stood for, or a shared term whose Shares counted it).
    Node* copyCounting(Node* node, bool counting);
    void releaseCounting(Node* node, bool counting);
    struct SharedTerm {
        Node* root = nullptr;
        std::uint32_t shares = 0;
        std::uint32_t nodes = 0;
    };
    SharedTerm& sharedOf(const Node* share) { return m_shared[static_cast<std::size_t>(share->target)]; }
    void dropShared(const Node* share);
    std::vector<SharedTerm> m_shared;
    std::vector<std::int32_t> m_freeShared;
    std::uint32_t m_sharedCount = 0;  // entries in use

    RunControl& m_control;
    NodePool m_pool;
    ZeroedPages m_loadedStorage;
    // A file's nodes come in the order of their numbers, as a rule: the
    // slots are taken from the system a piece at a time when a node starts
    // a piece and the nodes loaded so far fill at least half the slots before it.
    static constexpr std::int32_t kLoadedPieceSlots = 32768;  // 2 MB
    std::int32_t m_loadedNodes = 0;                           // registered since the tables were made
    void prepareLoadedPiece(std::int32_t number);
    Node* createLoadedNode(NodeKind kind, std::int32_t number);
    Node* m_loaded = nullptr;
    std::vector<std::unique_ptr<Node*[]>> m_valuePages;
    std::int32_t m_addressCount = 0;
    bool m_unsound = false;
    std::vector<Node*> m_copyStack;  // each walk keeps its own stack: none of them calls another
    std::vector<std::pair<Node*, bool>> m_releaseStack;
    std::vector<const Node*> m_sizeStack;
    // The loaded terms that pointers name, by number, and their sizes (-1
    // for a number that is none of them).
    std::vector<std::int32_t> m_targetNumbers;
    std::vector<std::int64_t> m_targetSizes;  // measured when `size` first needs them
    bool m_targetsMeasured = false;
    std::int64_t targetSize(std::int32_t number);
    bool measureTargets();
    // Numbers of the loaded pointers whose targets were not read before
    // them, until the check.
    std::deque<std::int32_t> m_loadedPointers;
    void notePointerTarget(std::int32_t target);
    // Set when a pointer names a node that was not wholly read before it:
    // only then can links and pointers form a cycle (see `loadedPointer`).
    bool m_forwardPointers = false;
    // The check's walk: `mark` bits of a loaded node while it runs.
    static constexpr std::uint16_t kWalkGrey = 1, kWalkBlack = 2, kWalkColour = 3, kWalkTarget = 4;
    static constexpr int kWalkChildShift = 3;
    bool walkFromTarget(Node* root);
    std::size_t targetIndex(std::int32_t number) const;
    std::vector<std::uint32_t> m_openTargets;  // the walk's targets on its path, innermost last
    // Per number: 1 when some pointer names it; for other numbers, 2 once a
    // value has been accounted for it.
    std::vector<std::uint8_t> m_pointerTargets;
    bool m_targetsKnown = false;
    std::vector<const Node*> m_countStack;
    std::vector<std::uint8_t> m_closedTargets;  // per number: 0 unknown, 1 closed, 2 not; made when first asked
    bool isClosedTerm(const Node* root);
    std::uint16_t m_stamp = 0;
};

}  // namespace qel::engine
