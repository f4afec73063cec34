// SPDX-License-Identifier: GPL-3.0-or-later
// Substitution: the free occurrences of a name replaced by copies of an
// argument, binders renamed where they would capture one of its variables.
#include "engine/reduction.h"
#include "engine/term_summary.h"

#include <algorithm>
#include <string>

namespace qel::engine {

bool Reducer::occursFree(Node* node, NameId bound) {
    // Within one question every pointer gives the same answer each time it is
    // met, so a pointer already seen (and answered false) is skipped.
    const std::uint16_t stamp = m_graph.newStamp();
    std::vector<Node*>& stack = m_occursStack;
    stack.clear();
    stack.push_back(node);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n)
            continue;
        switch (n->kind) {
        case NodeKind::Variable:
            if (n->name == bound)
                return true;
            break;
        case NodeKind::Abstraction:
            if (n->name != bound)
                stack.push_back(n->left);
            break;
        case NodeKind::Combination:
            stack.push_back(n->right);
            stack.push_back(n->left);
            break;
        case NodeKind::Share: stack.push_back(n->left); break;
        case NodeKind::Pointer:
            if (kFastPaths && m_graph.isClosedTarget(n->target))
                break;
            if (n->mark == stamp)
                break;
            n->mark = stamp;
            if (Node* value = m_graph.valueOf(n->target))
                stack.push_back(value);
            else
                stack.push_back(m_graph.lookup(n->target));
            break;
        default: break;
        }
    }
    return false;
}

// An abstraction (that does not shadow the name replaced) would capture a
// variable of the argument: its name is free in the argument and the name
// replaced is free in its body.  What the argument leaves free is worked out
// once per substitution, when first needed: a loaded body, whose answer is
// remembered, is asked first.
bool Reducer::captures(const Node* abstraction, Replacement& replacement) {
    if (!replacement.namesKnown) {
        const Node* body = abstraction->left;
        if (m_graph.isRegistered(body) && !m_freeNames.leavesFreeLoaded(body, replacement.bound))
            return false;
        if (kFastPaths && tellsFreeVariables(m_graph, replacement.argument))
            replacement.summarisedArgument = replacement.argument;
        else
            m_freeNames.collectVariables(replacement.argument, replacement.argumentNames.emplace());
        replacement.namesKnown = true;
    }
    const bool argumentHasName = replacement.summarisedArgument
                                     ? leavesVariableFree(m_graph, replacement.summarisedArgument, abstraction->name)
                                     : replacement.argumentNames->hasVariable(abstraction->name);
    if (!argumentHasName)
        return false;
    return occursFree(abstraction->left, replacement.bound);
}

// The first of b1, b2, ... that neither argument nor body leaves free as a
// Variable or a Free node; b is the name up to its first "_" ("v" when that
// is empty).
NameId Reducer::freshName(NameId name, const Replacement& replacement, const Node* body) {
    if (kFastPaths)
        if (const std::optional<NameId> fresh = freshNameFromSummaries(name, replacement, body))
            return *fresh;
    return freshNameByCollecting(name, replacement, body);
}

namespace {

std::string freshBase(const TermGraph& graph, NameId name) {
    std::string base(graph.names.shortText(name));
    return base.empty() ? "v" : base;
}

}  // namespace

// Fast path: the Variables a summarised part leaves free are read from its
// summary instead of collected by a walk of it.  A summary tells no Free
// nodes, so a candidate that names one of the program's Free nodes is left
// to the general path.  Parts without such a summary are collected as there.
std::optional<NameId> Reducer::freshNameFromSummaries(NameId name, const Replacement& replacement,
                                                      const Node* body) {
    const Node* argument = replacement.argument;
    const bool argumentSummarised = argument && tellsFreeVariables(m_graph, argument);
    const bool bodySummarised = tellsFreeVariables(m_graph, body);
    if (!argumentSummarised && !bodySummarised)
        return std::nullopt;
    FreeNames avoid = replacement.argumentNames.value_or(FreeNames{});
    if (argument && !argumentSummarised)
        m_freeNames.collect(argument, avoid);
    if (!bodySummarised)
        m_freeNames.collect(body, avoid);
    const std::string base = freshBase(m_graph, name);
    for (std::uint64_t i = 1;; ++i) {
        const NameId candidate = m_graph.names.intern(base + std::to_string(i));
        if (namesAFreeNode(candidate))
            return std::nullopt;
        if (avoid.hasAny(candidate) || (argumentSummarised && leavesVariableFree(m_graph, argument, candidate)) ||
            (bodySummarised && leavesVariableFree(m_graph, body, candidate)))
            continue;
        return candidate;
    }
}

// The general path: every name the argument and the body leave free, Free
// nodes among them, collected by walking them (the Variables gathered for the
// capture test are not all, and a summarised argument's are among those
// collected here).
NameId Reducer::freshNameByCollecting(NameId name, const Replacement& replacement, const Node* body) {
    FreeNames avoid = replacement.argumentNames.value_or(FreeNames{});
    if (replacement.argument)
        m_freeNames.collect(replacement.argument, avoid);
    m_freeNames.collect(body, avoid);
    const std::string base = freshBase(m_graph, name);
    for (std::uint64_t i = 1;; ++i) {
        NameId candidate = m_graph.names.intern(base + std::to_string(i));
        if (!avoid.hasAny(candidate))
            return candidate;
    }
}

bool Reducer::namesAFreeNode(NameId name) {
    if (!m_freeNodeNames) {
        std::vector<NameId>& names = m_freeNodeNames.emplace();
        for (std::int32_t number = 1; number <= m_graph.addressCount(); ++number)
            if (const Node* node = m_graph.lookup(number); node && node->kind == NodeKind::Free)
                names.push_back(node->name);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
    }
    return std::binary_search(m_freeNodeNames->begin(), m_freeNodeNames->end(), name);
}

// Builds the renamed working abstraction (fields of `abstraction`, a fresh
// name) and its body: the old body with the old name's free occurrences
// replaced by Variables of the fresh one.  The old body is consumed as any
// substitution consumes it.
Node* Reducer::renameBinder(Node* abstraction, const Replacement& replacement, Node*& renamedBody) {
    Node* made = m_graph.createWorking(abstraction);
    const NameId fresh = freshName(abstraction->name, replacement, abstraction->left);
    made->name = fresh;
    Replacement renaming{abstraction->name, nullptr, fresh, FreeNames{}, nullptr, true};
    renaming.argumentNames->addVariable(fresh);
    renamedBody = substituteWith(abstraction->left, renaming);
    return made;
}

// A free occurrence of the name replaced: a copy of the argument, or while
// renaming a new working Variable in the occurrence's place.
Node* Reducer::replaceOccurrence(Node* occurrence, const Replacement& replacement) {
    const std::int32_t number = occurrence->number;
    const NameId label = occurrence->label;
    if (m_graph.isWorking(occurrence))
        m_graph.destroyWorking(occurrence);
    if (!replacement.argument)
        return m_graph.createVariable(replacement.renamedTo, number, label);
    changed = 1;
    return useArgument(replacement.argument);
}

// ---- The walk --------------------------------------------------------------
//
// The walk keeps its frames on a stack shared by nested substitutions (a
// renaming substitutes within a substitution), each above its own base.  A
// frame's node is entered, and an abstraction or combination is left once its
// parts are done; `result` carries what the last part left behind.  The
// steps run at nearly every node a substitution meets, so all but the rare
// ones are inlined into the loop.

Node* Reducer::substituteWith(Node* root, Replacement& replacement) {
    SubstitutionWalk walk{replacement, m_substStack.size()};
    m_substStack.push_back({root, nullptr, nullptr, SubstFrame::Enter});
    while (m_substStack.size() > walk.base) {
        SubstFrame& f = m_substStack.back();
        switch (f.stage) {
        case SubstFrame::Enter: enterNode(walk, f.node); break;
        case SubstFrame::AbstractionBody: leaveAbstraction(walk, f); break;
        case SubstFrame::CombinationRight:
            f.rightResult = walk.result;
            f.stage = SubstFrame::CombinationLeft;
            descend(walk, f.node->left);
            break;
        case SubstFrame::CombinationLeft: leaveCombination(walk, f); break;
        }
    }
    return walk.result;
}

// The top frame is done and leaves `made` behind.
[[gnu::always_inline]] inline void Reducer::leaveFrame(SubstitutionWalk& walk, Node* made) {
    walk.result = made;
    m_substStack.pop_back();
}

[[gnu::always_inline]] inline void Reducer::enterNode(SubstitutionWalk& walk, Node* n) {
    switch (n->kind) {
    case NodeKind::Variable: return leaveFrame(walk, substituteVariable(walk, n));
    case NodeKind::Abstraction: return enterAbstraction(walk, n);
    case NodeKind::Combination:
        if (kFastPaths && keepsAsItIs(walk, n))
            return;
        m_substStack.back().stage = SubstFrame::CombinationRight;
        return descend(walk, n->right);
    case NodeKind::Share:
        // Unless it stays as it is, the copy it stands for is made and this
        // frame goes on with it.
        if (!keepsAsItIs(walk, n))
            m_graph.materialize(n);
        return;
    case NodeKind::Pointer:
        if (kFastPaths && enterClosedPointer(walk, n))
            return;
        return enterPointer(walk, n);
    default: return leaveFrame(walk, n);
    }
}

[[gnu::always_inline]] inline Node* Reducer::substituteVariable(const SubstitutionWalk& walk, Node* variable) {
    return variable->name == walk.replacement.bound ? replaceOccurrence(variable, walk.replacement) : variable;
}

// Goes on with a part of the top frame's node.
[[gnu::always_inline]] inline void Reducer::descend(SubstitutionWalk& walk, Node* part) {
    if (kFastPaths && substituteLeafAtOnce(walk, part))
        return;
    m_substStack.push_back({part, nullptr, nullptr, SubstFrame::Enter});
}

// Fast path: a variable or free variable part is answered without a frame of
// its own; the frame above goes on with `result` at its next stage.
[[gnu::always_inline]] inline bool Reducer::substituteLeafAtOnce(SubstitutionWalk& walk, Node* part) {
    if (part->kind == NodeKind::Variable) {
        walk.result = substituteVariable(walk, part);
        return true;
    }
    if (part->kind == NodeKind::Free) {
        walk.result = part;
        return true;
    }
    return false;
}

[[gnu::always_inline]] inline void Reducer::enterAbstraction(SubstitutionWalk& walk, Node* n) {
    if (n->name == walk.replacement.bound)  // shadowed: nothing below is replaced
        return leaveFrame(walk, n);
    if (kFastPaths && keepsAsItIs(walk, n))
        return;
    if (captures(n, walk.replacement)) {
        Node* renamedBody = nullptr;
        Node* made = renameBinder(n, walk.replacement, renamedBody);  // may grow the stack
        SubstFrame& frame = m_substStack.back();
        frame.made = made;
        frame.stage = SubstFrame::AbstractionBody;
        m_substStack.push_back({renamedBody, nullptr, nullptr, SubstFrame::Enter});
        return;
    }
    SubstFrame& frame = m_substStack.back();
    frame.made = kFastPaths && m_graph.isWorking(n) ? rebuildInPlace(n) : m_graph.createWorking(n);
    frame.stage = SubstFrame::AbstractionBody;
    descend(walk, n->left);
}

[[gnu::always_inline]] inline void Reducer::leaveAbstraction(SubstitutionWalk& walk, const SubstFrame& f) {
    Node* n = f.node;
    Node* made = f.made;
    made->left = walk.result;
    if (kFastPaths)
        summarise(m_graph, made);
    if (made == n) {
        rebuiltInPlace();
    } else if (m_graph.isWorking(n)) {
        made->mark = n->mark;  // a term that left no variable free still leaves none
        n->left = nullptr;
        m_graph.destroyWorking(n);
    }
    leaveFrame(walk, made);
}

[[gnu::always_inline]] inline void Reducer::leaveCombination(SubstitutionWalk& walk, const SubstFrame& f) {
    Node* n = f.node;
    const bool inPlace = kFastPaths && m_graph.isWorking(n);
    Node* made = inPlace ? rebuildInPlace(n) : m_graph.createWorking(n);
    made->left = walk.result;
    made->right = f.rightResult;
    if (kFastPaths)
        summarise(m_graph, made);
    if (inPlace) {
        rebuiltInPlace();
    } else if (m_graph.isWorking(n)) {
        made->mark = n->mark;
        m_graph.destroyWorking(n);
    }
    leaveFrame(walk, made);
}

// A substitution runs to its end even past the limit: a pointer left as it
// is would lose the occurrences below it.  The frame goes on with the copy of
// the target's value, or with the target, when the name occurs free in it.
[[gnu::always_inline]] inline void Reducer::enterPointer(SubstitutionWalk& walk, Node* n) {
    const NameId bound = walk.replacement.bound;
    if (Node* value = m_graph.valueOf(n->target)) {
        Node* c = m_graph.copy(value);
        if (occursFree(c, bound))
            m_substStack.back().node = c;
        else
            leaveFrame(walk, c);
        return;
    }
    Node* target = m_graph.lookup(n->target);
    if (occursFree(target, bound))
        m_substStack.back().node = target;
    else
        leaveFrame(walk, n);
}

// Fast path: below a pointer to a closed term nothing is replaced, so it
// leaves the copy of the value, or the pointer, without a look inside.
[[gnu::always_inline]] inline bool Reducer::enterClosedPointer(SubstitutionWalk& walk, Node* n) {
    if (!m_graph.isClosedTarget(n->target))
        return false;
    Node* value = m_graph.valueOf(n->target);
    leaveFrame(walk, value ? m_graph.copy(value) : n);
    return true;
}

// Fast path: a working subterm that the rebuild would only copy node for node
// stays.  Where the nodes the rebuild would hold at its peak could trip the
// budget, the budget sees them, worked out within a few visits per
// substitution.
[[gnu::always_inline]] inline bool Reducer::keepsAsItIs(SubstitutionWalk& walk, Node* n) {
    if (!m_graph.isWorking(n) || !unchangedBySubstitution(m_graph, n, walk.replacement.bound))
        return false;
    const std::uint16_t notedPeak = n->summary.rebuildPeak;
    if (m_graph.countsEveryObject() && (notedPeak == kPeakUnknown || m_graph.budgetCouldTrip(notedPeak))) {
        int visits = walk.peakVisits;  // a copy, so that the walk's state can stay in registers
        const std::uint32_t peak = rebuildPeak(n, walk.replacement.bound, visits);
        walk.peakVisits = visits;
        if (peak == kPeakUnknown)
            return false;
        m_graph.countObjects(peak);
        m_graph.uncountObjects(peak);
    }
    leaveFrame(walk, n);
    return true;
}

// Fast path: a working node is consumed by the substitution, which would
// build its replacement first and destroy it after; it is reused instead,
// counted as the replacement from the one moment to the other.
[[gnu::always_inline]] inline Node* Reducer::rebuildInPlace(Node* n) {
    if (m_graph.countsEveryObject())
        m_graph.countObjects(1);
    n->pass.steps = 0;
    n->pass.end = nullptr;
    return n;
}

[[gnu::always_inline]] inline void Reducer::rebuiltInPlace() {
    if (m_graph.countsEveryObject())
        m_graph.uncountObjects(1);
}

}  // namespace qel::engine
