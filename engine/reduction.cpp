// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/reduction.h"

#include "engine/term_summary.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

namespace qel::engine {

// ---- PauseGate ----------------------------------------------------------

void PauseGate::suspend() {
    std::lock_guard lock(m_mutex);
    m_requested.store(true);
}

void PauseGate::resume() {
    {
        std::lock_guard lock(m_mutex);
        m_requested.store(false);
    }
    m_wake.notify_all();
}

void PauseGate::releaseAll() {
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_wake.notify_all();
}

void PauseGate::waitWhileSuspended(const std::atomic<std::int32_t>& stopRequested) {
    // The stop command only writes the flag, so the wait looks at it now and then.
    std::unique_lock lock(m_mutex);
    while (m_requested.load() && !m_released && stopRequested.load() == 0)
        m_wake.wait_for(lock, std::chrono::milliseconds(20));
}

// ---- Guards and trace ----------------------------------------------------

void Reducer::limitDepth(std::uint64_t levels) {
    m_depthLimit = levels;
    m_depthExhausted = false;
}

void Reducer::onDepthExhausted() {
    m_depthExhausted = true;
    m_control.stop();
}

void Reducer::writeDebugStep() {
    m_sink.plain("DEBUG [");
    m_sink.plain(std::to_string(stepCount.load(std::memory_order_relaxed)));
    m_sink.plain("]");
    m_sink.formatted("\n");
}

void Reducer::writeDebugReduction() {
    m_sink.plain("DEBUG [");
    m_sink.plain(std::to_string(stepCount.load(std::memory_order_relaxed)));
    m_sink.plain("] - reduction: ");
    m_sink.plain(std::to_string(reductionCount));
    m_sink.formatted("\n");
}

void Reducer::writeDebugTerm(const char* label, const Node* node) {
    m_sink.plain(label);
    writeTermLine(m_graph, node ? node : m_graph.programTerm, showRenaming, m_sink);
}

// ---- Evaluation ----------------------------------------------------------

// The limit prologue: true once the limit is reached, and the evaluation then
// returns at once (see `heldAt`).  Also the place where a pause holds the run.
bool Reducer::stopsAtPrologue() {
    if (pauseGate)
        pauseGate->check(m_control.stopRequested);
    return limitReached();
}

// What an evaluation stopped at its prologue gives back: the node as it
// stands, applied to the argument it was handed, so that the broken-off term
// is still one the program reduces to.
Node* Reducer::heldAt(Node* node, Node* argument) {
    return argument ? m_graph.createHeldApplication(node, argument) : node;
}

Node* Reducer::betaReduce(Node* abstraction, Node* argument) {
    if (m_observer) [[unlikely]]
        return observedBetaReduce(abstraction, argument);
    countReduction();
    changed = 1;  // the driver runs passes until one reduces nothing
    debugReduction();
    debugTerm("abstr.:", abstraction);
    debugTerm("argum.:", argument);
    Node* result = nullptr;
    if (kFastPaths && givesBackItself(abstraction, argument)) {
        // The body stays as it is, with what its passes noted.
        result = abstraction->left;
        m_graph.releaseTerm(argument);
    } else {
        offerArgument(argument);
        result = substitute(abstraction->left, abstraction, argument);
        releaseArgument(argument);
    }
    debugTerm("result:", result);
    if (m_graph.isWorking(abstraction)) {
        abstraction->left = nullptr;
        m_graph.destroyWorking(abstraction);
    }
    return result;
}

// Fast path: an abstraction applied to a Variable of its own name, such as
// `(~f x. ...) f`, whose body the pass is known to leave unchanged.  The
// substitution would put a Variable equal to the argument in place of each
// occurrence and rebuild the nodes above them as they were; the body itself
// is the same term, and its pass notes still hold.  Each occurrence must be
// registered or working as the argument is, with its label, so that the
// objects counted and the text shown stay the same; a budget that the
// rebuild's peak could trip sees the rebuild instead.
bool Reducer::givesBackItself(const Node* abstraction, const Node* argument) {
    Node* body = abstraction->left;
    if (argument->kind != NodeKind::Variable || argument->name != abstraction->name || !m_graph.isWorking(body) ||
        isLeaf(body) || !passLeavesUnchanged(body) || !tellsFreeVariables(m_graph, body) ||
        !leavesVariableFree(m_graph, body, argument->name))
        return false;
    if (m_graph.countsEveryObject() &&
        (body->summary.rebuildPeak == kPeakUnknown || m_graph.budgetCouldTrip(body->summary.rebuildPeak + 1u)))
        return false;
    const FreeKinds kinds = kindsOf(body);
    if (!kinds.sorted || argument->label != 0)
        return occurrencesMatch(body, argument);
    const bool workingOccurrences = kinds.hasWorking && kinds.workingName == argument->name;
    return workingOccurrences == m_graph.isWorking(argument);
}

// Whether every free occurrence of the argument's name in `body` is like the
// argument, and the nodes on the way to them are working abstractions and
// combinations.  Parts whose summary shows no occurrence are not entered.
bool Reducer::occurrencesMatch(Node* body, const Node* argument) {
    const NameId name = argument->name;
    const bool working = m_graph.isWorking(argument);
    std::vector<Node*>& stack = m_occursStack;
    stack.clear();
    stack.push_back(body);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        switch (n->kind) {
        case NodeKind::Free: continue;
        case NodeKind::Variable:
            if (n->name == name && (m_graph.isWorking(n) != working || n->label != argument->label))
                return false;
            continue;
        case NodeKind::Abstraction:
        case NodeKind::Combination: break;
        default: return false;
        }
        if (!m_graph.isWorking(n))
            return false;
        if (tellsFreeVariables(m_graph, n) && !leavesVariableFree(m_graph, n, name))
            continue;
        if (n->kind == NodeKind::Abstraction) {
            if (n->name != name)
                stack.push_back(n->left);
            continue;
        }
        stack.push_back(n->right);
        stack.push_back(n->left);
    }
    return true;
}

Node* Reducer::useArgument(Node* argument) {
    if (argument != m_takeable) {
        // A later occurrence of a taken argument shares it: its copies are
        // made only when needed, and often never are (an argument dropped).
        if (!m_argumentTaken || !m_sharing)
            return m_graph.copy(argument);
        if (argument->kind != NodeKind::Share)
            m_graph.shareInPlace(argument, m_takenNodes);
        return m_graph.addShare(argument);
    }
    m_takeable = nullptr;
    m_argumentTaken = true;
    m_takenNodes = m_graph.countsEveryObject() ? m_graph.workingNodeCount(argument) : 0;
    if (m_takenNodes != 0)
        m_graph.countObjects(m_takenNodes);
    return argument;
}

void Reducer::releaseArgument(Node* argument) {
    m_takeable = nullptr;
    if (!m_argumentTaken)
        return m_graph.releaseTerm(argument);
    m_argumentTaken = false;
    m_graph.uncountObjects(m_takenNodes);
}

template <bool Normal>
Node* Reducer::evalUnderAbstraction(Node* abstraction) {
    const DepthLevel level(*this);
    debugStep();
    debugTerm("abstr.:", abstraction);
    Node* target = abstraction;
    if (m_graph.isRegistered(abstraction))
        target = m_graph.createWorking(abstraction);
    Node* body = Normal ? evalNormal(abstraction->left, nullptr) : evalApplicative(abstraction->left, nullptr);
    target->left = body;
    if (kFastPaths)
        notePass(target, 1, target, 0, body);
    return target;
}

// ---- Pass costs ------------------------------------------------------------
//
// A pass over a working term made of abstractions, combinations whose
// function part is such a term but no abstraction, and variables, changes
// nothing and creates, copies and memoizes nothing: it only counts steps, 1
// for an abstraction and its body's, and for a combination 1 + the function
// part's (twice in normal order, once in applicative order) + the
// argument's.  A run keeps to one order, so the notes of one are never read
// by the other.  Each evaluation notes in its node what
// the next pass there will do, from what its parts noted; the next pass adds
// the steps and evaluates only the part where the term still changes.  The
// nodes between stay as they are as long as the noting node lives: only an
// evaluation through it changes them.

// `top`'s own pass counts `steps` and then evaluates `child`, the last child
// of `end`, which has just been evaluated; `end` lies `endDepth` levels
// below `top`.
void Reducer::notePass(Node* top, std::uint64_t steps, Node* end, std::uint64_t endDepth, const Node* child) {
    Node* next = end;
    std::uint64_t total = steps;
    std::uint64_t depth = endDepth;
    if (isLeaf(child)) {
        next = nullptr;
    } else if (child->pass.steps != 0 && m_graph.isWorking(child)) {
        next = child->pass.end;
        total += child->pass.steps;
        depth = endDepth + 1 + (next ? child->pass.endDepth : 0);
    }
    if (total > UINT32_MAX || depth > UINT32_MAX) {
        next = end;
        total = steps;
        depth = endDepth;
    }
    top->pass.end = next;
    top->pass.steps = total > UINT32_MAX ? 0 : static_cast<std::uint32_t>(total);
    if (next) {
        forgetSummary(top);  // the next pass changes what lies below it
        top->pass.endDepth = static_cast<std::uint32_t>(depth);
    }
    if (passLeavesUnchanged(top)) {
        summarise(m_graph, top);
        top->pass.endDepth = end == top ? kindsFromParts(top).encoded() : 0;
    }
}

// ---- Kinds of the free Variables -------------------------------------------
//
// A node whose pass only counts steps also notes in `endDepth`, which needs
// no depth without an `end`, what it knows of the Variables it leaves free:
// whether they are "sorted" (no name left free by a loaded Variable and by a
// working one both, and no label on any) and the one name its free working
// Variables have, if any.  Renaming makes the working ones, under fresh names.

Reducer::FreeKinds Reducer::FreeKinds::decoded(std::uint32_t note) {
    if ((note & kSorted) == 0)
        return {};
    const std::uint32_t code = note & ~kSorted;
    return {true, code != 0, code == 0 ? 0 : code - 1};
}

std::uint32_t Reducer::FreeKinds::encoded() const {
    if (!sorted || (hasWorking && workingName >= kSorted - 1))
        return 0;
    return kSorted | (hasWorking ? workingName + 1 : 0);
}

Reducer::FreeKinds Reducer::kindsOf(const Node* node) const {
    switch (node->kind) {
    case NodeKind::Free: return {true, false, 0};
    case NodeKind::Variable:
        if (node->label != 0)
            return {};
        return {true, m_graph.isWorking(node), node->name};
    default: break;
    }
    if (!m_graph.isWorking(node) || !passLeavesUnchanged(node))
        return {};
    return FreeKinds::decoded(node->pass.endDepth);
}

// Whether `part` leaves `name` free as a loaded Variable, for parts whose
// kinds are sorted; true when its summary cannot tell.
bool Reducer::leavesLoadedFree(const Node* part, const FreeKinds& kinds, NameId name) const {
    if (kinds.hasWorking && kinds.workingName == name)
        return false;
    if (isLeaf(part))
        return part->kind == NodeKind::Variable && part->name == name;
    return !tellsFreeVariables(m_graph, part) || leavesVariableFree(m_graph, part, name);
}

Reducer::FreeKinds Reducer::kindsFromParts(const Node* node) const {
    if (node->kind == NodeKind::Abstraction) {
        FreeKinds body = kindsOf(node->left);
        if (body.hasWorking && body.workingName == node->name)
            body.hasWorking = false;
        return body;
    }
    const FreeKinds left = kindsOf(node->left);
    const FreeKinds right = kindsOf(node->right);
    if (!left.sorted || !right.sorted)
        return {};
    if (left.hasWorking && leavesLoadedFree(node->right, right, left.workingName))
        return {};
    if (right.hasWorking && leavesLoadedFree(node->left, left, right.workingName))
        return {};
    if (left.hasWorking && right.hasWorking && left.workingName != right.workingName)
        return {};
    return left.hasWorking ? left : right;
}

// A combination whose pass evaluates its function part `functionPasses`
// times (twice in normal order, once in applicative order).
void Reducer::noteCombinationPass(Node* combination, unsigned functionPasses) {
    const Node* function = combination->left;
    std::uint64_t functionSteps = 0;
    if (!isLeaf(function)) {
        // A function part that the pass leaves alone.
        if (function->kind != NodeKind::Combination || function->pass.steps == 0 || function->pass.end != nullptr ||
            m_graph.isRegistered(function))
            return forgetPass(combination);
        functionSteps = function->pass.steps;
    }
    notePass(combination, 1 + functionPasses * functionSteps, combination, 0, combination->right);
}

// The pass over a node whose pass is noted, unless the step limit lies within
// the steps it would count: then the pass walks for real.
template <bool Normal>
bool Reducer::skipPass(Node* node) {
    const std::uint64_t steps = stepCount.load(std::memory_order_relaxed);
    const std::uint64_t limit = m_control.maxSteps.load(std::memory_order_relaxed);
    if (steps > limit || limit - steps < node->pass.steps)
        return false;
    // Nor when the walk could nest past the depth limit: it enters at most
    // one level a step.
    if (m_depthLimit - m_depth < node->pass.steps)
        return false;
    stepCount.store(steps + node->pass.steps, std::memory_order_relaxed);
    Node* end = node->pass.end;
    if (end == nullptr)
        return true;
    // The child is evaluated as deep as the walk would have reached it: within
    // the levels of the node, of `end` and of those between.
    const std::uint64_t levels = std::uint64_t{node->pass.endDepth} + 1;
    Node*& child = end->kind == NodeKind::Abstraction ? end->left : end->right;
    m_depth += levels;
    child = Normal ? evalPartNormal(child) : evalPartApplicative(child);
    m_depth -= levels;
    notePass(node, node->pass.steps, end, levels - 1, child);
    return true;
}

Node* Reducer::finish(Node* combination, Node* result) {
    m_graph.memoize(combination->number, result);
    if (m_graph.isWorking(combination))
        m_graph.destroyWorking(combination);
    return result;
}

// Normal order: the function part is evaluated (at most twice) until it is an
// abstraction, which then receives the argument unevaluated; otherwise the
// argument is evaluated in place.
Node* Reducer::combinationNormal(Node* combination) {
    const DepthLevel level(*this);
    debugStep();
    debugTerm("combi.:", combination);
    Node* left = combination->left;
    if (m_graph.isAbstraction(left))
        return finish(combination, evalNormal(left, combination->right));
    Node* f = evalPartNormal(left);
    if (m_graph.isAbstraction(f))
        return finish(combination, evalNormal(f, combination->right));
    Node* g = evalPartNormal(f);
    if (m_graph.isAbstraction(g))
        return finish(combination, evalNormal(g, combination->right));
    if (m_graph.isWorking(combination)) {
        combination->right = evalPartNormal(combination->right);
        combination->left = g;
        if (kFastPaths)
            noteCombinationPass(combination, 2);
        return combination;
    }
    Node* a = evalPartNormal(combination->right);
    Node* made = m_graph.createWorking(combination);
    made->left = g;
    made->right = a;
    m_graph.memoize(combination->number, made);
    if (kFastPaths)
        noteCombinationPass(made, 2);
    return made;
}

// Applicative order: both parts first, then the beta reduction and one more
// pass over its result.
Node* Reducer::combinationApplicative(Node* combination) {
    const DepthLevel level(*this);
    debugStep();
    debugTerm("combi.:", combination);
    Node* f = evalPartApplicative(combination->left);
    Node* a = evalPartApplicative(combination->right);
    if (m_graph.isAbstraction(f)) {
        Node* r = evalApplicative(f, a);
        r = evalApplicative(r, nullptr);
        return finish(combination, r);
    }
    if (m_graph.isWorking(combination)) {
        combination->left = f;
        combination->right = a;
        if (kFastPaths)
            noteCombinationPass(combination, 1);
        return combination;
    }
    Node* made = m_graph.createWorking(combination);
    made->left = f;
    made->right = a;
    m_graph.memoize(combination->number, made);
    if (kFastPaths)
        noteCombinationPass(made, 1);
    return made;
}

// One evaluation under either order.  A pointer hands its evaluation on to
// its target, or to a copy of the target's value (which applicative order
// takes as it is): the loop takes the next node in its place.
template <bool Normal>
Node* Reducer::evaluate(Node* node, Node* argument) {
    for (;;) {
        if (kFastPaths && node->kind == NodeKind::Share)
            m_graph.materialize(node);
        switch (node->kind) {
        case NodeKind::Free: return node;
        case NodeKind::Base: m_sink.messageBox("Illegal Evaluation"); return node;
        default: break;
        }
        // Evaluation may change a working node in place, but not one that the
        // pass is known to leave as it is.
        if (kFastPaths && m_graph.isWorking(node) && (argument || !passLeavesUnchanged(node)))
            forgetSummary(node);
        if (stopsAtPrologue())
            return heldAt(node, argument);
        if (kFastPaths && node->pass.steps != 0 && !argument && !debugPrint && !isLeaf(node) &&
            m_graph.isWorking(node) && skipPass<Normal>(node))
            return node;
        switch (node->kind) {
        case NodeKind::Abstraction:
            countStep();
            return argument ? betaReduce(node, argument) : evalUnderAbstraction<Normal>(node);
        case NodeKind::Combination: countStep(); return Normal ? combinationNormal(node) : combinationApplicative(node);
        case NodeKind::Pointer: {
            Node* value = m_graph.valueOf(node->target);
            if (value && !Normal)
                return m_graph.copy(value);
            if (kFastPaths && Normal && value && !argument && valueEvaluation)
                if (Node* answer = valueEvaluation->evaluateValue(*this, node->target, value))
                    return answer;
            node = value ? m_graph.copy(value) : m_graph.lookup(node->target);
            continue;
        }
        default: return node;  // a variable
        }
    }
}

Node* Reducer::evalNormal(Node* node, Node* argument) { return evaluate<true>(node, argument); }

Node* Reducer::evalApplicative(Node* node, Node* argument) { return evaluate<false>(node, argument); }

// ---- Driver --------------------------------------------------------------

Node* Reducer::reduce(Node* term, bool normalOrder) {
    if (events)
        return observedReduce(term, normalOrder);
    // The trace shows terms between steps, so it sees no Share.
    m_sharing = kFastPaths && !debugPrint;
    changed = 1;
    while (changed) {
        changed = 0;
        term = normalOrder ? evalNormal(term, nullptr) : evalApplicative(term, nullptr);
        if (debugPrint && changed) {
            m_sink.formatted("DEBUG provisional result\n");
            writeTermLine(m_graph, term, showRenaming, m_sink);
        }
    }
    return withoutShares(term);
}

Node* Reducer::withoutShares(Node* term) {
    if (kFastPaths && m_graph.hasShares())
        m_graph.materializeAll(term);
    return term;
}

// A beta reduction with the listener told before and after.  The
// substitution performs no reduction of its own, so the listener is simply
// set aside for it.
Node* Reducer::observedBetaReduce(Node* abstraction, Node* argument) {
    ReductionEvents* listener = m_observer;
    const ReductionMark mark{m_pass, counted(stepCount.load(std::memory_order_relaxed)), counted(reductionCount) + 1};
    listener->reductionStarted(mark, m_graph, abstraction, argument);
    m_observer = nullptr;
    Node* result = betaReduce(abstraction, argument);
    m_observer = listener;
    listener->reductionEnded(mark, m_graph, result);
    return result;
}

// The driver's loop with the listener told of every pass; the text written
// is the same as without one.
Node* Reducer::observedReduce(Node* term, bool normalOrder) {
    struct Watch {
        Reducer& r;
        Watch(Reducer& reducer) : r(reducer) {
            r.m_observer = r.events;
            r.m_pass = 0;
            r.m_sharing = false;                  // the listener is shown whole terms
            r.m_graph.objectCountWatched = true;  // the passes' marks show it
        }
        ~Watch() {
            r.m_observer = nullptr;
            r.m_graph.objectCountWatched = false;
        }
    } watch(*this);
    auto mark = [this](bool replaced) {
        return PassMark{m_pass, counted(stepCount.load(std::memory_order_relaxed)), counted(reductionCount),
                        counted(m_graph.objectCount), replaced};
    };
    changed = 1;
    while (changed) {
        changed = 0;
        ++m_pass;
        m_observer->passStarted(mark(false), m_graph, term);
        term = normalOrder ? evalNormal(term, nullptr) : evalApplicative(term, nullptr);
        m_observer->passEnded(mark(changed != 0), m_graph, term);
        if (debugPrint && changed) {
            m_sink.formatted("DEBUG provisional result\n");
            m_sink.plain(text(m_graph, term, showRenaming));
            m_sink.formatted("\n");
        }
    }
    return term;
}

}  // namespace qel::engine
