// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/leftmost_code.h"

#include <algorithm>
#include <bit>

namespace qel::engine::leftmost {

namespace {

// Where a compiled child's index goes: field `a` or `b` of its parent.
struct Pending {
    const Node* node;
    // The parent's instruction is already in m_code when the child's turn comes; its field holds 0
    // until then.
    CodeIndex parent;
    bool second;
    std::uint32_t depth;
};

}  // namespace

// Searches the whole list each time, so it suits short lists; the order of first arrival is kept.
void Code::addOnce(std::vector<std::uint32_t>& list, std::uint32_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// Each target is entered in m_units before it is compiled, so a unit reached by several pointers
// is compiled once. Jump targets are filled in after the loop, when the start of every unit is
// known; settling follows because it reads those targets.
CodeIndex Code::compile(const Node* root) {
    // Units are compiled one after the other; a pointer only notes its target.
    std::vector<const Node*> todo;
    std::vector<CodeIndex> jumps;
    auto unitOf = [&](const Node* target) {
        auto [it, added] = m_units.emplace(target, 0);
        if (added)
            todo.push_back(target);
        return it;
    };
    unitOf(root);
    while (!todo.empty()) {
        const Node* unit = todo.back();
        todo.pop_back();
        const auto first = static_cast<CodeIndex>(m_code.size());
        m_units[unit] = compileUnit(unit);
        for (CodeIndex i = first; i < m_code.size(); ++i)
            if (m_code[i].op == Op::Jump) {
                jumps.push_back(i);
                unitOf(m_graph.lookup(m_code[i].node->target));
            }
    }
    for (CodeIndex j : jumps)
        m_code[j].a = m_units.at(m_graph.lookup(m_code[j].node->target));
    settleUnits();
    return m_units.at(root);
}

// A unit runs without an environment when nothing in it, nor in any unit it
// jumps to, leaves a Variable free; anything else keeps the environment
// where it is entered (a safe answer, never a wrong one).  Units are settled
// after the units they jump to.
void Code::settleUnits() {
    Settling s;
    // 0 means not settled yet, 1 that the unit is closed, 2 that it leaves a Variable free. The
    // arrays cover all of m_code, so units from an earlier compile are settled again.
    s.state.assign(m_code.size(), 0);
    s.reach.assign(m_code.size(), 0);
    s.used.assign(m_code.size(), 0);
    s.far.assign(m_code.size(), 0);
    for (const auto& [node, start] : m_units)
        s.starts.push_back(start);
    std::sort(s.starts.begin(), s.starts.end());
    std::vector<std::pair<CodeIndex, bool>> stack;
    for (CodeIndex start : s.starts) {
        stack.push_back({start, false});
        while (!stack.empty()) {
            auto [unit, expanded] = stack.back();
            stack.pop_back();
            if (s.state[unit] != 0)
                continue;
            if (expanded) {
                settleUnit(unit, s);
                continue;
            }
            // The unit goes back on the stack below the units it jumps to and is settled when it
            // comes up a second time.
            stack.push_back({unit, true});
            for (CodeIndex i = unit; i < s.unitEnd(unit, m_code.size()); ++i)
                if (m_code[i].op == Op::Jump && s.state[m_code[i].a] == 0)
                    stack.push_back({m_code[i].a, false});
        }
    }
}

// Instructions of a unit follow their parents, so one backward sweep
// settles them once the units they jump to are settled: whether each leaves
// a Variable free, and how many innermost entries it never looks at.
void Code::settleUnit(CodeIndex start, Settling& s) {
    // Reach is the number of innermost scope entries an instruction needs: 0 for none, kNamed when
    // a name must be looked up. Being the largest value, kNamed wins the max in an application.
    constexpr std::uint32_t kNamed = UINT32_MAX;
    for (CodeIndex i = s.unitEnd(start, m_code.size()); i-- > start;) {
        Instruction& in = m_code[i];
        std::uint32_t r = 0;
        switch (in.op) {
        case Op::Lam:
            r = s.reach[in.a] == kNamed ? kNamed : (s.reach[in.a] == 0 ? 0 : s.reach[in.a] - 1);
            // Bit k stands for distance k. Going out through a binder drops its own entry, bit 0,
            // and brings the others one nearer: a body using distances 0 and 3 (binary 1001) gives
            // distance 2 (binary 100).
            s.used[i] = s.used[in.a] >> 1;
            s.far[i] = s.far[in.a];
            break;
        case Op::App:
            r = std::max(s.reach[in.a], s.reach[in.b]);
            s.used[i] = s.used[in.a] | s.used[in.b];
            s.far[i] = s.far[in.a] | s.far[in.b];
            break;
        case Op::Var:
            r = in.a + 1;
            // The mask has 64 bits; a larger distance sets `far` instead, which makes the skip
            // below 0.
            if (in.a < 64)
                s.used[i] = std::uint64_t{1} << in.a;
            else
                s.far[i] = 1;
            break;
        case Op::NamedVar: r = kNamed; break;
        case Op::Leaf: r = 0; break;
        case Op::Jump:
            if (s.state[in.a] == 2) {
                in.op = Op::OpenJump;
                r = kNamed;
            }
            break;
        case Op::OpenJump: r = kNamed; break;
        }
        s.reach[i] = r;
        in.closed = r == 0;
        // The lowest used distance is the number of entries that can be passed over: distances 2
        // and 5 give a skip of 2. An empty mask is excluded because its count of trailing zeros
        // would be 64.
        in.skip =
            r == kNamed || s.far[i] || s.used[i] == 0 ? 0 : static_cast<std::uint32_t>(std::countr_zero(s.used[i]));
    }
    s.state[start] = m_code[start].closed ? 1 : 2;
}

// One unit in prefix order, from an empty scope.
CodeIndex Code::compileUnit(const Node* root) {
    const auto entry = static_cast<CodeIndex>(m_code.size());
    std::vector<NameId> scope;
    std::vector<Pending> work{{root, 0, false, 0}};
    bool isRoot = true;
    while (!work.empty()) {
        Pending item = work.back();
        work.pop_back();
        const auto self = static_cast<CodeIndex>(m_code.size());
        if (!isRoot)
            (item.second ? m_code[item.parent].b : m_code[item.parent].a) = self;
        isRoot = false;
        const Node* n = item.node;
        Instruction in{Op::Leaf, false, 0, 0, 0, n};
        // Cuts the scope back to the binders around this node. After the left part of an
        // application, the names bound inside it are gone before the right part is compiled.
        scope.resize(item.depth);
        switch (n->kind) {
        case NodeKind::Abstraction:
            in.op = Op::Lam;
            scope.push_back(n->name);
            work.push_back({n->left, self, false, item.depth + 1});
            break;
        case NodeKind::Combination:
            in.op = Op::App;
            // Pushed first, so popped last: the left part's code directly follows its parent and
            // the right part comes after all of it.
            work.push_back({n->right, self, true, item.depth});
            work.push_back({n->left, self, false, item.depth});
            break;
        case NodeKind::Variable: {
            // Searched from the innermost binder outwards, so a shadowing name wins: with x bound
            // outside y, x gets distance 1 and y gets 0.
            auto bound = std::find(scope.rbegin(), scope.rend(), n->name);
            if (bound == scope.rend()) {
                in.op = Op::NamedVar;
            } else {
                in.op = Op::Var;
                in.a = static_cast<CodeIndex>(bound - scope.rbegin());
            }
            break;
        }
        case NodeKind::Pointer: in.op = Op::Jump; break;
        default: break;  // a Free node
        }
        m_code.push_back(in);
    }
    return entry;
}

const FreeRefs& Code::freeRefs(CodeIndex i) {
    if (auto it = m_freeRefs.find(i); it == m_freeRefs.end())
        computeFreeRefs(i);
    return m_freeRefs.at(i);
}

// A post-order walk; what abstractions and units leave free is kept, the
// answers for combinations only until their parent has them.
void Code::computeFreeRefs(CodeIndex root) {
    struct Frame {
        CodeIndex at;
        int stage;
        FreeRefs refs;
    };
    auto merge = [](FreeRefs& into, const FreeRefs& from) {
        for (std::uint32_t d : from.distances)
            addOnce(into.distances, d);
        for (NameId n : from.named)
            addOnce(into.named, n);
        for (NameId f : from.frees)
            addOnce(into.frees, f);
    };
    std::vector<Frame> stack;
    stack.push_back({root, 0, {}});
    FreeRefs done;  // the answer of the frame popped last
    while (!stack.empty()) {
        // A reference into the stack, which a push may invalidate; that is why the stage is
        // advanced before each push and the loop starts over right after it.
        Frame& f = stack.back();
        const Instruction& in = m_code[f.at];
        if (f.stage == 0) {
            if (auto it = m_freeRefs.find(f.at); it != m_freeRefs.end()) {
                done = it->second;
                stack.pop_back();
                continue;
            }
        }
        switch (in.op) {
        case Op::Var: f.refs.distances.push_back(in.a); break;
        case Op::NamedVar: f.refs.named.push_back(in.node->name); break;
        case Op::Leaf: f.refs.frees.push_back(in.node->name); break;
        case Op::Lam:
        case Op::Jump:
        case Op::OpenJump:
            if (f.stage == 0) {
                f.stage = 1;
                stack.push_back({in.a, 0, {}});
                continue;
            }
            if (in.op == Op::Lam) {
                // Distance 0 is the abstraction's own variable and drops out; the rest count one
                // binder less, so 0 and 2 in the body leave 1.
                for (std::uint32_t d : done.distances)
                    if (d > 0)
                        f.refs.distances.push_back(d - 1);
                // Within a unit a bound name has already become a distance, so a name removed here
                // came in through an open jump.
                for (NameId n : done.named)
                    if (n != in.node->name)
                        f.refs.named.push_back(n);
                f.refs.frees = done.frees;
            } else if (in.op == Op::OpenJump) {
                f.refs.named = done.named;
                f.refs.frees = done.frees;
            } else {
                f.refs.frees = done.frees;
            }
            break;
        case Op::App:
            if (f.stage < 2) {
                const CodeIndex part = f.stage == 0 ? in.a : in.b;
                // `done` holds the left part's answer only until the right part overwrites it, so
                // it is merged before that push.
                if (f.stage == 1)
                    merge(f.refs, done);
                ++f.stage;
                stack.push_back({part, 0, {}});
                continue;
            }
            merge(f.refs, done);
            break;
        }
        done = std::move(f.refs);
        // The root is kept even when it is a combination, because freeRefs looks it up straight
        // after the walk.
        const bool keep = in.op != Op::App || f.at == root;
        if (keep)
            m_freeRefs.emplace(f.at, done);
        stack.pop_back();
    }
}

}  // namespace qel::engine::leftmost
