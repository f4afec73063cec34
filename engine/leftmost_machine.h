// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The leftmost-outermost strategy on a strong call-by-name machine with
// shared environments.  Each step contracts the leftmost-outermost redex of
// the whole term; a step is one beta reduction.  The machine reduces the
// head of the term it works on with an argument stack, binding arguments in
// environment entries instead of copying them into the body; when the head
// is an abstraction with no argument left it goes under it, and when it is a
// variable, the term is that variable applied to the arguments, which are
// then reduced in turn, left to right, each to its normal form.  The parts
// of the normal form found so far are built as nodes of the graph as the
// machine goes; the names are those step-by-step substitution would give
// (see leftmost_naming.h).  Nothing recurses: a term may be as deep as the
// memory allows.
//
// Objects, for the object budget: the loaded nodes, the machine's live
// environment entries (one made by each beta step and by each abstraction
// of the result), the arguments on its stack, the arguments still to be
// reduced, and the nodes of the result built so far.

#include "engine/leftmost_naming.h"
#include "engine/leftmost_readback.h"
#include "engine/printing.h"
#include "engine/reduction.h"
#include "engine/run_events.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qel::engine {

class LeftmostMachine {
public:
    // The step and reduction counters are the run's (the reducer's): they
    // go on counting in a retranslation after the machine.
    LeftmostMachine(TermGraph& graph, RunControl& control, TextSink& sink, std::atomic<std::uint64_t>& steps,
                    std::uint64_t& reductions)
        : m_graph(graph), m_control(control), m_sink(sink), m_steps(steps), m_reductions(reductions) {}
    LeftmostMachine(const LeftmostMachine&) = delete;
    LeftmostMachine& operator=(const LeftmostMachine&) = delete;
    ~LeftmostMachine();

    bool debugPrint = false;  // a trace line before every beta step
    bool showRenaming = false;
    PauseGate* pauseGate = nullptr;
    // Told of the run as of one pass, whose end holds the result.
    ReductionEvents* events = nullptr;

    // Reduces `term` to its normal form, or as far as the step limit, a stop
    // or the object budget let it go.  The term returned stays the
    // machine's until `releaseResult`.
    Node* reduce(const Node* term);
    bool reachedNormalForm() const { return m_normalForm; }
    void releaseResult();

private:
    struct Argument {
        leftmost::CodeIndex code;
        leftmost::CodeIndex app;  // the combination that applied it
        leftmost::Env* env;
    };
    // An argument of a head variable, to be reduced into `slot`.
    struct Job {
        leftmost::CodeIndex code;
        leftmost::Env* env;
        Node** slot;
    };

    bool run();
    bool limitReached() const {
        return m_steps.load(std::memory_order_relaxed) >= m_control.maxSteps.load(std::memory_order_relaxed);
    }
    void pushArgument(const leftmost::Instruction& app);
    void enter(leftmost::Env* argument);
    bool betaStep(const leftmost::Instruction& lam);
    bool goUnder(const leftmost::Instruction& lam);
    bool headNormalForm(Node* head);
    Node* headVariable(leftmost::Env* binder, const leftmost::Instruction& occurrence);
    void syncObjects();
    // Fills the places still being reduced with the terms the machine holds
    // there; returns the redex's node when the machine stands at a beta step.
    Node* fillHoles();
    void emptyHoles();
    void writeTraceLine();
    void dropState();

    TermGraph& m_graph;
    RunControl& m_control;
    TextSink& m_sink;
    std::atomic<std::uint64_t>& m_steps;
    std::uint64_t& m_reductions;

    std::unique_ptr<leftmost::Code> m_code;
    leftmost::EnvPool m_pool;
    std::unique_ptr<leftmost::Namer> m_namer;
    std::unique_ptr<leftmost::ReadBack> m_readBack;

    leftmost::CodeIndex m_cur = 0;
    leftmost::Env* m_env = nullptr;
    std::uint32_t m_skipped = 0;  // the innermost entries of the code's environment that `m_env` leaves out
    std::vector<Argument> m_stack;
    std::vector<Job> m_jobs;
    Node* m_root = nullptr;
    Node** m_slot = &m_root;
    bool m_normalForm = false;
    bool m_holesFilled = false;
    std::int64_t m_counted = 0;  // objects of the machine's own the graph's count holds
};

}  // namespace qel::engine
