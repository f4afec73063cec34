// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/term_summary.h"

#include <algorithm>
#include <iterator>

namespace qel::engine {

namespace {

constexpr std::uint8_t kNeutral = kSummaryValid | kSummaryNeutral;

bool isNeutral(const Node* node) { return (node->summary & kNeutral) == kNeutral; }
bool isLeaf(const Node* node) {
    return node->kind != NodeKind::Abstraction && node->kind != NodeKind::Combination && node->kind != NodeKind::Share;
}

// Gathers what a node's parts tell of it.
class SummaryBuilder {
public:
    explicit SummaryBuilder(TermGraph& graph) : m_graph(graph) {}

    // Adds a part; `boundHere` is the name the node binds, if it is an abstraction.
    void add(const Node* part, NameId boundHere) {
        switch (part->kind) {
        case NodeKind::Variable:
            m_count += m_graph.isWorking(part) ? 1 : 0;
            if (part->name != boundHere)
                addName(part->name);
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
        const std::uint8_t flags = part->summary;
        if ((flags & kSummaryValid) == 0) {
            m_neutral = false;
            m_counted = false;
            return;
        }
        if ((flags & kSummaryCounted) != 0)
            m_count += part->workingCount;
        else
            m_counted = false;
        if ((flags & kSummaryNeutral) == 0)
            m_neutral = false;
        if (!m_neutral)
            return;  // then the names, binders and peak tell nothing
        m_peak = std::max<std::uint32_t>(m_peak, part->rebuildPeak);
        m_binders |= part->binderBits;
        const std::uint8_t names = part->freeCount;
        if (names == kManyFree) {
            m_names = kManyFree;
            return;
        }
        for (std::uint8_t i = 0; i < names; ++i)
            if (part->freeNames[i] != boundHere)
                addName(part->freeNames[i]);
    }

    // A rebuild makes an abstraction's new node before its body's and a
    // combination's after its parts', and destroys the old node after the new.
    void write(Node* made) {
        std::uint8_t flags = kSummaryValid;
        if (m_counted && m_count < UINT32_MAX) {
            flags |= kSummaryCounted;
            made->workingCount = m_count + 1;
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
            made->rebuildPeak = static_cast<std::uint16_t>(std::min<std::uint32_t>(peak, kPeakUnknown));
            made->binderBits = m_binders;
            made->freeCount = m_names;
            std::copy(std::begin(m_name), std::end(m_name), made->freeNames);
        }
        made->summary = flags;
    }

private:
    void addName(NameId name) {
        if (m_names == kManyFree)
            return;
        for (std::uint8_t i = 0; i < m_names; ++i)
            if (m_name[i] == name)
                return;
        if (m_names == kMostFree)
            m_names = kManyFree;
        else
            m_name[m_names++] = name;
    }

    TermGraph& m_graph;
    bool m_neutral = true;
    bool m_counted = true;
    std::uint32_t m_count = 0;
    std::uint32_t m_peak = 0;
    std::uint8_t m_binders = 0;
    std::uint8_t m_names = 0;
    NameId m_name[kMostFree] = {};
};

// The peak for `bound` of a neutral node or of a part of one.
std::uint32_t partPeak(const Node* node, NameId bound, int& visits) {
    if (isLeaf(node))
        return 0;
    if ((node->binderBits & binderBit(bound)) == 0 || node->rebuildPeak == kPeakUnknown)
        return node->rebuildPeak;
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
    auto noted = [](const Node* n) -> std::uint32_t { return isLeaf(n) ? 0 : n->rebuildPeak; };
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
        constexpr NameId kNoName = ~NameId{0};
        builder.add(made->left, kNoName);
        builder.add(made->right, kNoName);
    }
    builder.write(made);
}

bool summarisedVariables(const TermGraph& graph, const Node* term, FreeNames& out) {
    if (isLeaf(term) || !graph.isWorking(term) || !isNeutral(term) || term->freeCount == kManyFree)
        return false;
    for (std::uint8_t i = 0; i < term->freeCount; ++i)
        out.addVariable(term->freeNames[i]);
    return true;
}

bool unchangedBySubstitution(const Node* node, NameId bound) {
    if (!isNeutral(node) || node->freeCount == kManyFree)
        return false;
    for (std::uint8_t i = 0; i < node->freeCount; ++i)
        if (node->freeNames[i] == bound)
            return false;
    return true;
}

std::uint32_t rebuildPeak(const Node* node, NameId bound, int& visits) { return partPeak(node, bound, visits); }

}  // namespace qel::engine
