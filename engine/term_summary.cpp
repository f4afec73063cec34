// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/term_summary.h"

#include <algorithm>
#include <iterator>

namespace qel::engine {

namespace {

constexpr std::uint8_t kNeutral = kSummaryValid | kSummaryNeutral;
constexpr NameId kNoName = ~NameId{0};  // what a combination binds

bool isNeutral(const Node* node) { return (node->summary.flags & kNeutral) == kNeutral; }
bool isLeaf(const Node* node) {
    return node->kind != NodeKind::Abstraction && node->kind != NodeKind::Combination && node->kind != NodeKind::Share;
}

// The Variables a node leaves free, gathered from its parts: up to
// kMostInlineFree in place, more as a shared name set.  Once the graph's
// sets are full, a node that needs a new one is summarised as not telling
// its names (and so as rebuilt by every substitution).
class FreeVariableGatherer {
public:
    explicit FreeVariableGatherer(NameSets& sets) : m_sets(sets) {}

    void add(NameId name) {
        if (m_state != Inline)
            return addToSet(name);
        for (std::uint8_t i = 0; i < m_count; ++i)
            if (m_names[i] == name)
                return;
        if (m_count == kMostInlineFree)
            return addToSet(name);
        m_names[m_count++] = name;
    }
    // Those of a summarised part, but `boundHere`.
    void addPart(const TermSummary& part, NameId boundHere) {
        if (part.freeCount > kMostInlineFree)
            return addSetPart(part, boundHere);
        for (std::uint8_t i = 0; i < part.freeCount; ++i)
            if (part.freeNames[i] != boundHere)
                add(part.freeNames[i]);
    }
    void write(TermSummary& summary) {
        if (m_state != Inline)
            return writeFromSet(summary);
        summary.freeCount = m_count;
        std::copy(std::begin(m_names), std::end(m_names), summary.freeNames);
    }

private:
    // The set paths, for nodes of more than a few free Variables.
    [[gnu::noinline]] void addToSet(NameId name) {
        if (moveToSet() && !m_sets.contains(m_set, name) && ableToGrow())
            m_set = m_sets.unite(m_set, m_sets.single(name));
    }
    [[gnu::noinline]] void addSetPart(const TermSummary& part, NameId boundHere) {
        if (part.freeCount == kFreeUnknown)
            m_state = Unknown;
        else if (moveToSet() && ableToGrow())
            m_set = m_sets.unite(m_set, boundHere == kNoName ? part.freeSet : m_sets.without(part.freeSet, boundHere));
    }
    // A set that has come down to a few names is kept in place again.
    [[gnu::noinline]] void writeFromSet(TermSummary& summary) {
        if (m_state == Unknown) {
            summary.freeCount = kFreeUnknown;
        } else if (m_sets.size(m_set) > kMostInlineFree) {
            summary.freeCount = kFreeInSet;
            summary.freeSet = m_set;
        } else {
            std::uint8_t count = 0;
            m_sets.forEach(m_set, [&](NameId name) { summary.freeNames[count++] = name; });
            summary.freeCount = count;
        }
    }
    bool ableToGrow() {
        if (m_sets.isFull())
            m_state = Unknown;
        return m_state != Unknown;
    }
    // False once the names cannot be told.
    bool moveToSet() {
        if (m_state != Inline)
            return m_state == InSet;
        m_state = InSet;
        m_set = NameSets::kEmpty;
        for (std::uint8_t i = 0; i < m_count && ableToGrow(); ++i)
            m_set = m_sets.unite(m_set, m_sets.single(m_names[i]));
        return m_state == InSet;
    }

    enum State : std::uint8_t { Inline, InSet, Unknown };
    NameSets& m_sets;
    State m_state = Inline;
    std::uint8_t m_count = 0;
    NameId m_names[kMostInlineFree] = {};
    NameSetId m_set = NameSets::kEmpty;
};

// Gathers what a node's parts tell of it.
class SummaryBuilder {
public:
    explicit SummaryBuilder(TermGraph& graph) : m_graph(graph), m_names(graph.nameSets) {}

    // Adds a part; `boundHere` is the name the node binds, if it is an abstraction.
    void add(const Node* part, NameId boundHere) {
        switch (part->kind) {
        case NodeKind::Variable:
            m_count += m_graph.isWorking(part) ? 1 : 0;
            if (part->name != boundHere)
                m_names.add(part->name);
            return;
        case NodeKind::Free: return;
        case NodeKind::Pointer:
            // A closed abstraction never receives a value: a rebuild keeps the
            // pointer, also one that names it through aliases (declarations
            // whose term is a pointer).
            if (m_neutral)
                m_neutral = m_graph.isClosedTarget(part->target) && m_graph.isAbstraction(part);
            return;
        default: break;
        }
        if (m_graph.isRegistered(part)) {
            m_neutral = false;
            return;
        }
        const TermSummary& summary = part->summary;
        if ((summary.flags & kSummaryValid) == 0) {
            m_neutral = false;
            m_counted = false;
            return;
        }
        if ((summary.flags & kSummaryCounted) != 0)
            m_count += summary.workingCount;
        else
            m_counted = false;
        if ((summary.flags & kSummaryNeutral) == 0)
            m_neutral = false;
        if (!m_neutral)
            return;  // then the names, binders and peak tell nothing
        m_peak = std::max<std::uint32_t>(m_peak, summary.rebuildPeak);
        m_binders |= summary.binderBits;
        m_names.addPart(summary, boundHere);
    }

    // A rebuild makes an abstraction's new node before its body's and a
    // combination's after its parts', and destroys the old node after the new.
    void write(Node* made) {
        TermSummary& summary = made->summary;
        std::uint8_t flags = kSummaryValid;
        if (m_counted && m_count < UINT32_MAX) {
            flags |= kSummaryCounted;
            summary.workingCount = m_count + 1;
        }
        if (m_neutral) {
            flags |= kSummaryNeutral;
            std::uint32_t peak = m_peak;
            if (made->kind == NodeKind::Abstraction) {
                peak += 1;
                m_binders |= binderBit(made->name);
            } else {
                peak = std::max<std::uint32_t>(peak, 1);
            }
            summary.rebuildPeak = static_cast<std::uint16_t>(std::min<std::uint32_t>(peak, kPeakUnknown));
            summary.binderBits = m_binders;
            m_names.write(summary);
        }
        summary.flags = flags;
    }

private:
    TermGraph& m_graph;
    FreeVariableGatherer m_names;
    bool m_neutral = true;
    bool m_counted = true;
    std::uint32_t m_count = 0;
    std::uint32_t m_peak = 0;
    std::uint8_t m_binders = 0;
};

// The peak for `bound` of a neutral node or of a part of one.
std::uint32_t partPeak(const Node* node, NameId bound, int& visits) {
    if (isLeaf(node))
        return 0;
    if ((node->summary.binderBits & binderBit(bound)) == 0 || node->summary.rebuildPeak == kPeakUnknown)
        return node->summary.rebuildPeak;
    if (--visits < 0)
        return kPeakUnknown;
    if (node->kind == NodeKind::Share)  // its rebuild is that of the copy it stands for
        return partPeak(node->left, bound, visits);
    if (node->kind == NodeKind::Abstraction) {
        if (node->name == bound)
            return 0;
        std::uint32_t body = partPeak(node->left, bound, visits);
        return body == kPeakUnknown ? kPeakUnknown : body + 1;
    }
    // The part that may peak higher first; the other only when it might exceed it.
    const Node* first = node->left;
    const Node* second = node->right;
    auto noted = [](const Node* n) -> std::uint32_t { return isLeaf(n) ? 0 : n->summary.rebuildPeak; };
    if (noted(second) > noted(first))
        std::swap(first, second);
    std::uint32_t peak = std::max<std::uint32_t>(partPeak(first, bound, visits), 1);
    if (peak != kPeakUnknown && noted(second) > peak)
        peak = std::max(peak, partPeak(second, bound, visits));
    return peak;
}

}  // namespace

void summarise(TermGraph& graph, Node* made) {
    SummaryBuilder builder(graph);
    if (made->kind == NodeKind::Abstraction) {
        builder.add(made->left, made->name);
    } else {
        builder.add(made->left, kNoName);
        builder.add(made->right, kNoName);
    }
    builder.write(made);
}

bool tellsFreeVariables(const TermGraph& graph, const Node* term) {
    return !isLeaf(term) && graph.isWorking(term) && isNeutral(term) && term->summary.freeCount != kFreeUnknown;
}

bool setHoldsVariable(const TermGraph& graph, NameSetId set, NameId name) { return graph.nameSets.contains(set, name); }

std::uint32_t rebuildPeak(const Node* node, NameId bound, int& visits) { return partPeak(node, bound, visits); }

}  // namespace qel::engine
