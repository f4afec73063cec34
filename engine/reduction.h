// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reduction: one evaluation pass under normal or applicative order, the
// substitution it relies on, and the driver that repeats passes until one
// performs no beta reduction.  Evaluation recurses once per level of the
// term; a count of the levels turns a term too deep for the stack into a stop.

#include "engine/free_names.h"
#include "engine/printing.h"
#include "engine/run_events.h"
#include "engine/term_graph.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace qel::engine {

// Lets another thread hold the reduction at its next step.  A stop request or
// `releaseAll` ends the wait as well, so a paused run can always be ended.
class PauseGate {
public:
    void suspend();
    void resume();
    void releaseAll();
    bool isSuspended() const { return m_requested.load(std::memory_order_relaxed); }
    // Called by the reduction at every step; cheap while nothing is asked.
    void check(const std::atomic<std::int32_t>& stopRequested) {
        if (m_requested.load(std::memory_order_relaxed))
            waitWhileSuspended(stopRequested);
    }

private:
    void waitWhileSuspended(const std::atomic<std::int32_t>& stopRequested);

    std::atomic<bool> m_requested{false};
    bool m_released = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

class Reducer;

// Answers the normal-order evaluation, without an argument, of a pointer
// whose target has a value: the evaluation of a copy of that value.  An
// answer must be the term, counts and effects of that evaluation exactly;
// nullptr leaves the evaluation to the reducer.
class ValueEvaluation {
public:
    virtual ~ValueEvaluation() = default;
    virtual Node* evaluateValue(Reducer& reducer, std::int32_t target, Node* value) = 0;
};

class Reducer {
public:
    Reducer(TermGraph& graph, RunControl& control, TextSink& sink)
        : m_graph(graph), m_control(control), m_sink(sink), m_freeNames(graph) {}

    // Written by the reduction only; an atomic so that another thread may
    // watch the progress (relaxed loads and stores cost nothing extra).
    std::atomic<std::uint64_t> stepCount{0};
    std::uint64_t reductionCount = 0;
    std::int32_t changed = 0;
    bool debugPrint = false;
    bool showRenaming = false;
    PauseGate* pauseGate = nullptr;
    // Told of the driver's passes and their beta reductions; none by default.
    ReductionEvents* events = nullptr;
    // Evaluates the values that pointers lead to in normal order, in place of
    // the plain evaluation of their copies; none by default.
    ValueEvaluation* valueEvaluation = nullptr;

    // Evaluation nests at most `levels` deep: an abstraction or combination
    // evaluated into its parts within `levels` others.  One level more stops
    // the run as the stop command does, from its next step on.  The levels
    // are the same in every build, whatever the sizes of its frames, so a run
    // stops for depth at the same step in each.  No limit unless one is set.
    void limitDepth(std::uint64_t levels);
    bool depthExhausted() const { return m_depthExhausted; }

    bool limitReached() const {
        return stepCount.load(std::memory_order_relaxed) >= m_control.maxSteps.load(std::memory_order_relaxed);
    }
    // The steps that may still be taken before the limit, and the levels that
    // evaluation may still nest.
    std::uint64_t stepsLeft() const {
        const std::uint64_t steps = stepCount.load(std::memory_order_relaxed);
        const std::uint64_t limit = m_control.maxSteps.load(std::memory_order_relaxed);
        return limit > steps ? limit - steps : 0;
    }
    std::uint64_t levelsLeft() const { return m_depthLimit > m_depth ? m_depthLimit - m_depth : 0; }

    void countStep() { stepCount.store(stepCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    void countReduction() { ++reductionCount; }

    Node* evalNormal(Node* node, Node* argument);
    Node* evalApplicative(Node* node, Node* argument);
    // Replaces the free occurrences of the binder's variable by copies of the
    // argument; an abstraction that would capture a variable of the argument
    // is renamed first.
    Node* substitute(Node* node, const Node* binder, Node* argument) {
        Replacement replacement{binder->name, argument, 0, std::nullopt, nullptr, false};
        return substituteWith(node, replacement);
    }
    bool occursFree(Node* node, const Node* binder) { return occursFree(node, binder->name); }
    bool occursFree(Node* node, NameId bound);

    // Evaluation passes until one performs no beta reduction, so that a run
    // below the limit ends in a normal form; writes the provisional results
    // when tracing.
    Node* reduce(Node* term, bool normalOrder);
    // Makes the copies that Shares in `term` stand for; a term goes out of
    // the reduction (to be shown, compared or kept) only without Shares.
    Node* withoutShares(Node* term);

private:
    bool stopsAtPrologue();
    Node* heldAt(Node* node, Node* argument);
    Node* betaReduce(Node* abstraction, Node* argument);
    bool givesBackItself(const Node* abstraction, const Node* argument);
    bool occurrencesMatch(Node* body, const Node* argument);
    [[gnu::cold, gnu::noinline]] Node* observedBetaReduce(Node* abstraction, Node* argument);
    [[gnu::cold, gnu::noinline]] Node* observedReduce(Node* term, bool normalOrder);
    template <bool Normal>
    Node* evaluate(Node* node, Node* argument);
    template <bool Normal>
    Node* evalUnderAbstraction(Node* abstraction);
    Node* combinationNormal(Node* combination);
    Node* combinationApplicative(Node* combination);
    Node* finish(Node* combination, Node* result);

    // One substitution: the name replaced and what replaces it.  A renaming
    // has no argument: its occurrences become working Variables `renamedTo`.
    // What the argument leaves free is learnt when first needed, from its
    // summary (`summarisedArgument`) or else collected in `argumentNames`,
    // which most substitutions never need.
    struct Replacement {
        NameId bound;
        Node* argument;
        NameId renamedTo;
        std::optional<FreeNames> argumentNames;
        const Node* summarisedArgument;
        bool namesKnown;
    };
    // A frame of the substitution's walk: the node, what replaces it once
    // made, and how far its parts are done.
    struct SubstFrame {
        enum Stage { Enter, AbstractionBody, CombinationRight, CombinationLeft };
        Node* node;
        Node* made;
        Node* rightResult;
        Stage stage;
    };
    // One substitution's walk: its frames lie above `base` on `m_substStack`.
    struct SubstitutionWalk {
        Replacement& replacement;
        std::size_t base;
        Node* result = nullptr;  // what the last frame done left behind
        int peakVisits = 64;     // for `rebuildPeak`, over the whole walk
    };
    Node* substituteWith(Node* root, Replacement& replacement);
    // The walk's steps.
    void enterNode(SubstitutionWalk& walk, Node* n);
    void enterAbstraction(SubstitutionWalk& walk, Node* n);
    void enterPointer(SubstitutionWalk& walk, Node* n);
    void leaveAbstraction(SubstitutionWalk& walk, const SubstFrame& f);
    void leaveCombination(SubstitutionWalk& walk, const SubstFrame& f);
    void leaveFrame(SubstitutionWalk& walk, Node* made);
    void descend(SubstitutionWalk& walk, Node* part);
    Node* substituteVariable(const SubstitutionWalk& walk, Node* variable);
    // Its fast paths, each tried before the general step beside it.
    bool substituteLeafAtOnce(SubstitutionWalk& walk, Node* part);
    bool enterClosedPointer(SubstitutionWalk& walk, Node* n);
    bool keepsAsItIs(SubstitutionWalk& walk, Node* n);
    Node* rebuildInPlace(Node* n);
    void rebuiltInPlace();
    // Capture and renaming.
    bool captures(const Node* abstraction, Replacement& replacement);
    Node* renameBinder(Node* abstraction, const Replacement& replacement, Node*& renamedBody);
    NameId freshName(NameId name, const Replacement& replacement, const Node* body);
    std::optional<NameId> freshNameFromSummaries(NameId name, const Replacement& replacement, const Node* body);
    NameId freshNameByCollecting(NameId name, const Replacement& replacement, const Node* body);
    bool namesAFreeNode(NameId name);
    Node* replaceOccurrence(Node* occurrence, const Replacement& replacement);

    // The trace's pieces; the test of `debugPrint` stays inline, since the
    // trace is off in almost every run.
    void debugStep() {
        if (debugPrint)
            writeDebugStep();
    }
    void debugReduction() {
        if (debugPrint)
            writeDebugReduction();
    }
    void debugTerm(const char* label, const Node* node) {
        if (debugPrint)
            writeDebugTerm(label, node);
    }
    // The first occurrence that a substitution replaces takes a working
    // argument itself and later ones copy it, so the argument is not copied
    // once more only to be released.  The taken nodes stay counted as the
    // copy would have been, until the argument would have been released.
    void offerArgument(Node* argument) {
        m_takeable = kFastPaths && m_graph.isWorking(argument) ? argument : nullptr;
        m_argumentTaken = false;
    }
    Node* useArgument(Node* argument);
    void releaseArgument(Node* argument);

    // Passes over terms they do not change: what each pass does is noted in
    // the node and the next pass counts it instead of walking.
    template <bool Normal>
    bool skipPass(Node* node);
    void notePass(Node* top, std::uint64_t steps, Node* end, std::uint64_t endDepth, const Node* child);
    void noteCombinationPass(Node* combination, unsigned functionPasses);
    static bool isLeaf(const Node* node) { return node->kind == NodeKind::Variable || node->kind == NodeKind::Free; }
    // A working node whose pass counts steps only: nothing below it changes
    // while it lives, so its summary stays true.
    static bool passLeavesUnchanged(const Node* node) { return node->pass.steps != 0 && node->pass.end == nullptr; }
    static void forgetPass(Node* node) { node->pass.steps = 0; }
    // What a node that a pass leaves unchanged knows of its free Variables
    // (see reduction.cpp).
    struct FreeKinds {
        static constexpr std::uint32_t kSorted = 0x80000000u;
        bool sorted = false;
        bool hasWorking = false;
        NameId workingName = 0;
        static FreeKinds decoded(std::uint32_t note);
        std::uint32_t encoded() const;
    };
    FreeKinds kindsOf(const Node* node) const;
    FreeKinds kindsFromParts(const Node* node) const;
    bool leavesLoadedFree(const Node* part, const FreeKinds& kinds, NameId name) const;

    void writeDebugStep();
    void writeDebugReduction();
    void writeDebugTerm(const char* label, const Node* node);

    // A part of a combination evaluated without an argument.  A variable or a
    // free variable evaluates to itself and counts nothing, so it is not
    // called at all.
    Node* evalPartNormal(Node* part) {
        if (kFastPaths && (part->kind == NodeKind::Variable || part->kind == NodeKind::Free))
            return part;
        return evalNormal(part, nullptr);
    }
    Node* evalPartApplicative(Node* part) {
        if (kFastPaths && (part->kind == NodeKind::Variable || part->kind == NodeKind::Free))
            return part;
        return evalApplicative(part, nullptr);
    }
    // The level of an abstraction or combination whose evaluation goes on
    // into its parts, while it lives.
    class DepthLevel {
    public:
        explicit DepthLevel(Reducer& reducer) : m_reducer(reducer) {
            if (++reducer.m_depth > reducer.m_depthLimit)
                reducer.onDepthExhausted();
        }
        ~DepthLevel() { --m_reducer.m_depth; }
        DepthLevel(const DepthLevel&) = delete;
        DepthLevel& operator=(const DepthLevel&) = delete;

    private:
        Reducer& m_reducer;
    };
    void onDepthExhausted();

    TermGraph& m_graph;
    RunControl& m_control;
    TextSink& m_sink;
    std::uint64_t m_depth = 0;
    std::uint64_t m_depthLimit = UINT64_MAX;
    bool m_depthExhausted = false;
    // The listener while the driver runs (never during retranslation), and its pass.
    ReductionEvents* m_observer = nullptr;
    std::int32_t m_pass = 0;

    std::vector<SubstFrame> m_substStack;
    FreeNameCollector m_freeNames;
    // The names of the program's Free nodes, sorted; read once, at the first
    // renaming that asks (a working Free node is always a copy of a loaded one).
    std::optional<std::vector<NameId>> m_freeNodeNames;
    std::vector<Node*> m_occursStack;
    Node* m_takeable = nullptr;
    bool m_argumentTaken = false;
    bool m_sharing = false;          // later occurrences of a taken argument share it
    std::uint32_t m_takenNodes = 0;  // counted against the budget for the taken argument
};

}  // namespace qel::engine
