// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/leftmost_machine.h"

#include "engine/leftmost_trace.h"

namespace qel::engine {

using leftmost::Closure;
using leftmost::CodeIndex;
using leftmost::entryAt;
using leftmost::Env;
using leftmost::EnvPool;
using leftmost::Instruction;
using leftmost::Namer;
using leftmost::Op;

LeftmostMachine::~LeftmostMachine() {
    // After a failure the graph may already be cleared: the result is given
    // up with it, the entries with the pool.
    if (m_readBack)
        m_readBack->clear();
}

Node* LeftmostMachine::reduce(const Node* term) {
    m_code = std::make_unique<leftmost::Code>(m_graph);
    m_namer = std::make_unique<Namer>(m_graph, *m_code);
    m_readBack = std::make_unique<leftmost::ReadBack>(*m_code, m_pool, *m_namer);
    m_cur = m_code->compile(term);
    m_env = nullptr;
    m_skipped = 0;
    m_root = nullptr;
    m_slot = &m_root;
    m_normalForm = false;
    auto mark = [this] {
        return PassMark{1, counted(m_steps.load(std::memory_order_relaxed)), counted(m_reductions),
                        counted(m_graph.objectCount), false};
    };
    if (events)
        events->passStarted(mark(), m_graph, term);
    m_normalForm = run();
    if (!m_normalForm) {
        fillHoles();
        m_holesFilled = true;
    }
    if (events)
        events->passEnded(mark(), m_graph, m_root);
    return m_root;
}

void LeftmostMachine::releaseResult() {
    if (m_holesFilled)
        emptyHoles();
    m_holesFilled = false;
    m_graph.releaseTerm(m_root);
    m_root = nullptr;
    m_slot = &m_root;
    dropState();
}

void LeftmostMachine::dropState() {
    for (const Argument& a : m_stack)
        m_pool.drop(a.env);
    for (const Job& j : m_jobs)
        m_pool.drop(j.env);
    m_stack.clear();
    m_jobs.clear();
    m_pool.drop(m_env);
    m_env = nullptr;
    syncObjects();
}

void LeftmostMachine::syncObjects() {
    const auto now = static_cast<std::int64_t>(m_pool.live() + m_stack.size() + m_jobs.size());
    if (now > m_counted)
        m_graph.countObjects(static_cast<std::uint32_t>(now - m_counted));
    else if (now < m_counted)
        m_graph.uncountObjects(static_cast<std::uint32_t>(m_counted - now));
    m_counted = now;
}

// The machine's loop: returns true at the normal form, false when the step
// limit, a stop or the object budget ended the run first (the state then
// holds the term reached).
bool LeftmostMachine::run() {
    for (;;) {
        const Instruction& in = (*m_code)[m_cur];
        switch (in.op) {
        case Op::App: pushArgument(in); break;
        case Op::Lam:
            if (!(m_stack.empty() ? goUnder(in) : betaStep(in)))
                return false;
            break;
        case Op::Var:
        case Op::NamedVar: {
            Env* binder = in.op == Op::Var ? entryAt(m_env, in.a, m_skipped) : m_namer->byName(m_env, in.node->name);
            if (binder && binder->kind == Env::Kind::Argument) {
                enter(binder);
                break;
            }
            if (!headNormalForm(headVariable(binder, in)))
                return m_normalForm;
            break;
        }
        case Op::Leaf:
            if (!headNormalForm(const_cast<Node*>(in.node)))
                return m_normalForm;
            break;
        case Op::Jump:
            m_pool.drop(m_env);
            m_env = nullptr;
            m_skipped = 0;
            m_cur = in.a;
            break;
        case Op::OpenJump: m_cur = in.a; break;
        }
    }
}

// An argument that is a variable bound to an argument is that argument: the
// stack then holds no chain of variables that each name the next.  Any
// other argument keeps only the part of the environment it can use.
void LeftmostMachine::pushArgument(const Instruction& app) {
    const Instruction& arg = (*m_code)[app.b];
    if (arg.closed) {
        m_stack.push_back({app.b, m_cur, nullptr});
    } else if (Env* binder = arg.op == Op::Var ? entryAt(m_env, arg.a, m_skipped) : nullptr;
               binder && binder->kind == Env::Kind::Argument) {
        EnvPool::hold(binder->env);
        m_stack.push_back({binder->code, m_cur, binder->env});
    } else {
        Env* env = arg.skip > m_skipped ? entryAt(m_env, arg.skip, m_skipped) : m_env;
        EnvPool::hold(env);
        m_stack.push_back({app.b, m_cur, env});
    }
    m_cur = app.a;
}

void LeftmostMachine::enter(Env* argument) {
    Env* old = m_env;
    EnvPool::hold(argument->env);
    m_cur = argument->code;
    m_env = argument->env;
    m_skipped = (*m_code)[m_cur].skip;
    m_pool.drop(old);
}

bool LeftmostMachine::betaStep(const Instruction& lam) {
    if (pauseGate)
        pauseGate->check(m_control.stopRequested);
    if (limitReached())
        return false;
    if (debugPrint)
        writeTraceLine();
    const Argument a = m_stack.back();
    m_stack.pop_back();
    m_env = m_pool.make(Env::Kind::Argument, m_cur, m_env, m_skipped, {a.code, a.env});
    m_skipped = 0;
    m_cur = lam.a;
    m_steps.store(m_steps.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    ++m_reductions;
    syncObjects();
    return true;
}

// An abstraction of the result: built with its name, and the machine goes
// on in its body.
bool LeftmostMachine::goUnder(const Instruction& lam) {
    if (limitReached())
        return false;
    Env* entry = m_pool.make(Env::Kind::Result, m_cur, m_env, m_skipped, {0, nullptr});
    Node* node = m_graph.createWorking(lam.node);
    node->name = m_namer->nameOf(entry);
    *m_slot = node;
    m_slot = &node->left;
    m_env = entry;
    m_skipped = 0;
    m_cur = lam.a;
    syncObjects();
    return true;
}

Node* LeftmostMachine::headVariable(Env* binder, const Instruction& occurrence) {
    if (!binder)
        return const_cast<Node*>(occurrence.node);  // nothing binds it: it stays as loaded
    return m_graph.createVariable(m_namer->nameOf(binder), occurrence.node->number, 0);
}

// The head is a variable: the term is the head applied to the arguments on
// the stack, each of which becomes a part to reduce, the first one next.
// Returns false when the run ends here: at the normal form (then
// `m_normalForm` is set) or at a limit.
bool LeftmostMachine::headNormalForm(Node* head) {
    Node* spine = head;
    const std::size_t count = m_stack.size();
    const std::size_t base = m_jobs.size();
    m_jobs.resize(base + count);
    for (std::size_t i = 0; i < count; ++i) {
        const Argument& a = m_stack[count - 1 - i];
        Node* app = m_graph.createWorking((*m_code)[a.app].node);
        app->left = spine;
        app->right = nullptr;
        spine = app;
        m_jobs[base + count - 1 - i] = {a.code, a.env, &app->right};
    }
    m_stack.clear();
    *m_slot = spine;
    m_pool.drop(m_env);
    m_env = nullptr;
    m_skipped = 0;
    if (m_jobs.empty()) {
        m_normalForm = true;
        m_slot = nullptr;
        syncObjects();
        return false;
    }
    const Job next = m_jobs.back();
    m_jobs.pop_back();
    m_cur = next.code;
    m_env = next.env;
    m_skipped = (*m_code)[m_cur].skip;
    m_slot = next.slot;
    syncObjects();
    return !limitReached();
}

Node* LeftmostMachine::fillHoles() {
    if (!m_slot)
        return nullptr;
    for (const Job& j : m_jobs)
        m_readBack->closure({j.code, j.env}, j.slot);
    Node* spine = nullptr;
    m_readBack->closure({m_cur, m_env}, &spine, m_skipped);
    Node* redex = nullptr;
    for (std::size_t i = m_stack.size(); i-- > 0;) {
        const Argument& a = m_stack[i];
        Node* argument = nullptr;
        m_readBack->closure({a.code, a.env}, &argument);
        spine = m_readBack->combination((*m_code)[a.app].node, spine, argument);
        if (i + 1 == m_stack.size() && (*m_code)[m_cur].op == Op::Lam)
            redex = spine;
    }
    *m_slot = spine;
    return redex;
}

void LeftmostMachine::emptyHoles() {
    if (!m_slot)
        return;
    for (const Job& j : m_jobs)
        *j.slot = nullptr;
    *m_slot = nullptr;
    m_readBack->clear();
}

void LeftmostMachine::writeTraceLine() {
    TextMark mark;
    mark.node = fillHoles();
    bool cut = false;
    const std::string term = markedText(m_graph, m_root, showRenaming, mark, &cut);
    emptyHoles();
    m_sink.plain(traceLine(m_steps.load(std::memory_order_relaxed) + 1, term, mark.begin, mark.end));
    m_sink.formatted("\n");
    if (cut)
        m_sink.formatted(kTooLargeNote);
}

}  // namespace qel::engine
