// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/model/step_session.h"

#include "engine/leftmost_rewriter.h"

#include <algorithm>

namespace qel::explorer {

using engine::SnapKind;
using engine::TermSnapshot;

namespace {

// Steps a term by replacing the current snapshot with a new one for each contraction. Every change
// goes through setCurrent(), which refreshes the redex list and the depth that the other methods
// rely on. step() and choose() both end in contractAt(), which records the step, and back()
// returns to the snapshot held by the last record. Snapshots are shared and never altered, so the
// history can hold the same term as one step's end and the next one's start.
std::size_t depthOf(const TermSnapshot& term) {
    std::vector<std::uint32_t> open;  // ends of the subterms around the node
    std::size_t deepest = 0;
    for (std::uint32_t i = 0; i < term.nodes.size(); ++i) {
        // Subterms that end at or before this node are closed, and those left open are its
        // ancestors. For an application of two variables the ends are 3, 2, 3: the second variable
        // closes the first, and the depth is 2.
        while (!open.empty() && open.back() <= i)
            open.pop_back();
        open.push_back(term.nodes[i].end);
        deepest = std::max(deepest, open.size());
    }
    return deepest;
}

}  // namespace

StepSession::StepSession(TermSnapshot start, StepLimits limits) : m_limits(limits) {
    setCurrent(std::make_shared<const TermSnapshot>(std::move(start)));
}

void StepSession::setCurrent(StepTerm term) {
    m_current = std::move(term);
    m_redexes = engine::redexesOf(*m_current);
    m_depth = depthOf(*m_current);
}

RedexMarks StepSession::marks(std::uint32_t redex) const {
    const TermSnapshot& t = *m_current;
    RedexMarks m;
    m.redex = redex;
    if (!engine::isRedex(t, redex))
        return m;  // nothing to mark beyond the node itself
    m.abstraction = t.left(redex);
    m.argument = t.right(redex);
    // The body lies between the abstraction and its end in prefix order, so this one scan meets
    // every occurrence.
    for (std::uint32_t i = m.abstraction + 1; i < t.nodes[m.abstraction].end; ++i)
        if (t.nodes[i].kind == SnapKind::Variable && t.nodes[i].extra == static_cast<std::int32_t>(m.abstraction))
            m.boundOccurrences.push_back(i);
    return m;
}

std::optional<std::uint32_t> StepSession::redexAround(std::uint32_t node) const {
    std::optional<std::uint32_t> innermost;
    // The redexes stand in prefix order, so a later one that still contains the node lies inside
    // the earlier ones. With redexes covering 0–8, 2–4 and 5–8, node 6 gives 5.
    for (std::uint32_t r : m_redexes) {
        if (r > node)
            break;
        if (node < m_current->nodes[r].end)
            innermost = r;
    }
    return innermost;
}

std::string StepSession::cannotStep() const {
    const TermSnapshot& t = *m_current;
    if (t.elided())
        return "Only part of the term is known here, so it cannot be stepped.";
    if (t.nodes.size() > m_limits.nodes)
        return "The term has " + std::to_string(t.nodes.size()) + " nodes; the step view steps terms of up to " +
               std::to_string(m_limits.nodes) + ".";
    if (m_depth > m_limits.depth)
        return "The term is nested " + std::to_string(m_depth) + " levels deep; the step view steps terms of up to " +
               std::to_string(m_limits.depth) + ".";
    return {};
}

bool StepSession::contractAt(std::uint32_t redex, bool handChosen) {
    if (!engine::isRedex(*m_current, redex) || !cannotStep().empty())
        return false;
    engine::Contraction c = engine::contract(*m_current, redex);
    StepRecord record;
    record.number = ++m_taken;
    record.before = m_current;
    // The marks refer to the term before the step, so they are taken before setCurrent() replaces
    // it.
    record.marks = marks(redex);
    record.after = std::make_shared<const TermSnapshot>(std::move(c.term));
    record.result = c.result;
    record.copies = std::move(c.copies);
    record.handChosen = handChosen;
    // Here the list still belongs to the old term, and it is not empty, since redex was found to
    // be one.
    record.leftmost = redex == m_redexes.front();
    // Only the term after the step is counted; the one before it is normally the previous
    // record's.
    m_historyBytes += record.after->bytes();
    setCurrent(record.after);
    m_history.push_back(std::move(record));
    forgetOldest();
    return true;
}

void StepSession::forgetOldest() {
    std::size_t drop = 0;
    // The newest record stays even if it alone exceeds the limit. With a limit of 64 MB and three
    // terms of 30 MB, the oldest goes and 60 MB remain. The step count is left as it is.
    while (m_historyBytes > m_limits.bytes && m_history.size() - drop > 1)
        m_historyBytes -= m_history[drop++].after->bytes();
    m_history.erase(m_history.begin(), m_history.begin() + static_cast<std::ptrdiff_t>(drop));
}

bool StepSession::step() { return !m_redexes.empty() && contractAt(m_redexes.front(), false); }

std::uint64_t StepSession::steps(std::uint64_t count) {
    // Stops early at a normal form or at a term that has outgrown the limits, so the result may be
    // less than count.
    std::uint64_t taken = 0;
    while (taken < count && step())
        ++taken;
    return taken;
}

bool StepSession::choose(std::uint32_t redex) { return contractAt(redex, true); }

bool StepSession::back() {
    if (m_history.empty())
        return false;
    StepRecord last = std::move(m_history.back());
    m_history.pop_back();
    m_historyBytes -= last.after->bytes();
    // The number is given back, so the next step is numbered like the one undone.
    --m_taken;
    setCurrent(last.before);
    return true;
}

}  // namespace qel::explorer
