// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/leftmost_rewriter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

namespace qel::engine {

namespace {

// Performs beta steps on a snapshot by unfolding it into an owned tree, rewriting that tree and
// flattening it again. `contract` finds the redex by its prefix position, has `substitute` build
// the contractum from fresh copies, and lets the writer recompute binder links and subtree ends.
// Names are indices into one table that only grows during a step, so the indices taken from the
// snapshot stay valid beside the fresh ones. `reduceLeftmost` repeats this on the first redex, and
// `buildTerm` turns a snapshot into graph nodes.
struct Term;
using TermPtr = std::unique_ptr<Term>;

struct Term {
    SnapKind kind;
    std::uint32_t name = 0;
    std::uint32_t label = 0;
    std::int32_t extra = -1;  // Elided: the nodes left out
    TermPtr left, right;      // an abstraction's body is `left`
    // Set only on the root of each copy that replaces the redex's variable; `clone` does not pass
    // it on.
    bool argumentCopy = false;
};

// The snapshot's names and the fresh ones the renamings add.
class Names {
public:
    // If a text stands twice in the list, the index keeps its first position.
    explicit Names(std::vector<std::string> names) : m_names(std::move(names)) {
        for (std::uint32_t i = 0; i < m_names.size(); ++i)
            m_index.emplace(m_names[i], i);
    }
    std::uint32_t intern(const std::string& text) {
        auto [it, added] = m_index.emplace(text, static_cast<std::uint32_t>(m_names.size()));
        if (added)
            m_names.push_back(text);
        return it->second;
    }
    // The reference holds only until `intern` adds a name, which may move the strings; `freshName`
    // copies its base out before interning.
    const std::string& text(std::uint32_t i) const { return m_names[i]; }
    // Empties the list but not the index, so nothing may be interned afterwards.
    std::vector<std::string> take() { return std::move(m_names); }

private:
    std::vector<std::string> m_names;
    std::unordered_map<std::string, std::uint32_t> m_index;
};

TermPtr leaf(SnapKind kind, std::uint32_t name) {
    auto t = std::make_unique<Term>();
    t->kind = kind;
    t->name = name;
    return t;
}

TermPtr node(SnapKind kind, std::uint32_t name, TermPtr left, TermPtr right = nullptr) {
    TermPtr t = leaf(kind, name);
    t->left = std::move(left);
    t->right = std::move(right);
    return t;
}

TermPtr fromSnapshot(const TermSnapshot& s, std::uint32_t i) {
    const SnapNode& n = s.nodes[i];
    TermPtr t = leaf(n.kind, n.name);
    t->label = n.label;
    t->extra = n.extra;
    if (n.kind == SnapKind::Abstraction)
        t->left = fromSnapshot(s, s.body(i));
    if (n.kind == SnapKind::Application) {
        t->left = fromSnapshot(s, s.left(i));
        t->right = fromSnapshot(s, s.right(i));
    }
    return t;
}

TermPtr clone(const Term& t) {
    auto c = std::make_unique<Term>(Term{t.kind, t.name, t.label, t.extra, nullptr, nullptr, false});
    if (t.left)
        c->left = clone(*t.left);
    if (t.right)
        c->right = clone(*t.right);
    return c;
}

// A binder of the same name hides x below it, and a Free node named x is no occurrence, as only
// Variables are replaced.
bool occursFree(const Term& t, std::uint32_t x) {
    switch (t.kind) {
    case SnapKind::Variable: return t.name == x;
    case SnapKind::Abstraction: return t.name != x && occursFree(*t.left, x);
    case SnapKind::Application: return occursFree(*t.left, x) || occursFree(*t.right, x);
    default: return false;
    }
}

// The Variables `t` leaves free and the names of its Free nodes.
void freeNames(const Term& t, std::vector<std::uint32_t>& bound, std::vector<std::uint32_t>& out) {
    // `bound` is a stack of the binders around `t` and is left as it was found; `out` may hold a
    // name more than once, which does no harm to a search.
    switch (t.kind) {
    case SnapKind::Variable:
        if (std::find(bound.begin(), bound.end(), t.name) == bound.end())
            out.push_back(t.name);
        break;
    case SnapKind::Free: out.push_back(t.name); break;
    case SnapKind::Abstraction:
        bound.push_back(t.name);
        freeNames(*t.left, bound, out);
        bound.pop_back();
        break;
    case SnapKind::Application:
        freeNames(*t.left, bound, out);
        freeNames(*t.right, bound, out);
        break;
    case SnapKind::Elided: break;
    }
}

// For a_3 the base is a; if the argument or the body leaves a1 free, the result is a2. A name
// without an underscore is its own base, so a1 gives a11.
std::uint32_t freshName(std::uint32_t name, const Term& argument, const Term& body, Names& names) {
    std::vector<std::uint32_t> bound, avoid;
    freeNames(argument, bound, avoid);
    freeNames(body, bound, avoid);
    const std::string& whole = names.text(name);
    std::string base = whole.substr(0, whole.find('_'));
    if (base.empty())
        base = "v";
    // Ends because `avoid` is finite. Candidates turned down are interned as well and stay in the
    // snapshot's names.
    for (std::uint64_t i = 1;; ++i) {
        const std::uint32_t candidate = names.intern(base + std::to_string(i));
        if (std::find(avoid.begin(), avoid.end(), candidate) == avoid.end())
            return candidate;
    }
}

// m[x := n]; the copies of n are marked when `marking`.
TermPtr substitute(const Term& m, std::uint32_t x, const Term& n, bool marking, Names& names) {
    if (!occursFree(m, x))
        return clone(m);  // nothing to replace, so nothing to rename either
    switch (m.kind) {
    case SnapKind::Variable: {
        TermPtr copy = clone(n);
        copy->argumentCopy = marking;
        return copy;
    }
    // Rebuilt nodes start with label 0, while parts without x were cloned above and keep their
    // labels.
    case SnapKind::Application:
        return node(SnapKind::Application, 0, substitute(*m.left, x, n, marking, names),
                    substitute(*m.right, x, n, marking, names));
    case SnapKind::Abstraction: {
        // x is free in this abstraction, so its binder is not x and hiding needs no case here.
        // With x := y, the term λy. λy1. x y would capture y: the outer binder becomes y1, that
        // renaming turns the inner y1 into y11, and the result is λy1. λy11. y y1.
        if (occursFree(n, m.name)) {
            const std::uint32_t fresh = freshName(m.name, n, *m.left, names);
            // The renaming must come before x is replaced, or it would also rename the y that the
            // argument brings in. It does not mark, since its variables are no copies of the
            // redex's argument.
            TermPtr renamed = substitute(*m.left, m.name, *leaf(SnapKind::Variable, fresh), false, names);
            return node(SnapKind::Abstraction, fresh, substitute(*renamed, x, n, marking, names));
        }
        return node(SnapKind::Abstraction, m.name, substitute(*m.left, x, n, marking, names));
    }
    default: return clone(m);
    }
}

// The slot holding the node at prefix position `target`; the labels on the
// way down no longer name what is below them once it changes.
TermPtr* locate(TermPtr& slot, std::uint32_t& position, std::uint32_t target) {
    if (position == target)
        return &slot;
    // The counter is shared by the whole descent and grows by one for each node passed. Below an
    // application at 0 with a left part of three nodes, it stands at 4 when the right part is
    // entered.
    ++position;
    for (TermPtr* child : {&slot->left, &slot->right}) {
        if (!*child)
            continue;
        if (TermPtr* found = locate(*child, position, target)) {
            slot->label = 0;
            return found;
        }
    }
    return nullptr;
}

class SnapshotWriter {
public:
    explicit SnapshotWriter(TermSnapshot& out) : m_out(out) {}

    void write(const Term& t) {
        // Kept as an index because writing the children may move the nodes.
        const auto index = static_cast<std::uint32_t>(m_out.nodes.size());
        if (t.argumentCopy)
            copies.push_back(index);
        m_out.nodes.push_back({t.kind, t.name, t.label, t.extra, 0});
        switch (t.kind) {
        case SnapKind::Abstraction:
            m_scope.push_back({t.name, index});
            write(*t.left);
            m_scope.pop_back();
            break;
        case SnapKind::Application:
            write(*t.left);
            write(*t.right);
            break;
        case SnapKind::Variable: {
            // Searched from the innermost binder outwards, so that with equal names the nearest
            // one wins. The position recorded is that of the new snapshot, as the one copied from
            // the old may have shifted.
            auto binder = std::find_if(m_scope.rbegin(), m_scope.rend(), [&](auto& b) { return b.first == t.name; });
            m_out.nodes[index].extra = binder == m_scope.rend() ? -1 : static_cast<std::int32_t>(binder->second);
            break;
        }
        default: break;
        }
        // Known only once the children are written: the subtree fills the positions from `index`
        // up to, but not including, `end`.
        m_out.nodes[index].end = static_cast<std::uint32_t>(m_out.nodes.size());
    }
    std::vector<std::uint32_t> copies;

private:
    TermSnapshot& m_out;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_scope;
};

}  // namespace

// The kind is tested before `left` is asked for, and a position past the end is no redex.
bool isRedex(const TermSnapshot& term, std::uint32_t i) {
    return i < term.nodes.size() && term.nodes[i].kind == SnapKind::Application &&
           term.nodes[term.left(i)].kind == SnapKind::Abstraction;
}

std::vector<std::uint32_t> redexesOf(const TermSnapshot& term) {
    std::vector<std::uint32_t> found;
    for (std::uint32_t i = 0; i < term.nodes.size(); ++i)
        if (isRedex(term, i))
            found.push_back(i);
    return found;
}

Contraction contract(const TermSnapshot& term, std::uint32_t redex) {
    Names names(term.names);
    TermPtr root = fromSnapshot(term, 0);
    std::uint32_t position = 0;
    TermPtr* slot = locate(root, position, redex);
    const Term& application = **slot;
    const Term& abstraction = *application.left;
    // Both references point into the tree under `slot`. The result shares no node with it, so the
    // old redex can be freed by the assignment that follows.
    TermPtr result = substitute(*abstraction.left, abstraction.name, *application.right, true, names);
    *slot = std::move(result);

    Contraction out;
    SnapshotWriter writer(out.term);
    writer.write(*root);
    out.term.names = names.take();
    out.term.fullSize = static_cast<std::int64_t>(out.term.nodes.size());
    // Nodes before the redex in prefix order are unchanged in number, so the contractum's root
    // takes the redex's position.
    out.result = redex;
    out.copies = std::move(writer.copies);
    return out;
}

RewriteOutcome reduceLeftmost(TermSnapshot term, std::uint64_t maxSteps, const StepObserver& beforeStep) {
    RewriteOutcome out;
    for (;;) {
        const std::vector<std::uint32_t> redexes = redexesOf(term);
        // Tested before the limit, so a term that becomes normal with exactly the last permitted
        // step still counts as a normal form, as does a normal term given 0 steps.
        if (redexes.empty()) {
            out.normalForm = true;
            break;
        }
        if (out.steps >= maxSteps)
            break;
        ++out.steps;
        if (beforeStep)
            beforeStep(term, redexes.front(), out.steps);
        term = contract(term, redexes.front()).term;
    }
    out.term = std::move(term);
    return out;
}

Node* buildTerm(TermGraph& graph, const TermSnapshot& term, std::vector<Node*>* byIndex) {
    std::vector<Node*> built(term.nodes.size(), nullptr);
    // Children stand after their parent in prefix order, so going backwards finds them already
    // built.
    for (std::size_t k = term.nodes.size(); k-- > 0;) {
        const SnapNode& n = term.nodes[k];
        const auto i = static_cast<std::uint32_t>(k);
        Node model{};
        model.number = -1;
        model.name = graph.names.intern(term.nameOf(n.name));
        switch (n.kind) {
        case SnapKind::Abstraction: model.kind = NodeKind::Abstraction; break;
        case SnapKind::Application: model.kind = NodeKind::Combination; break;
        case SnapKind::Variable: model.kind = NodeKind::Variable; break;
        // An Elided node also becomes a Free node, carrying its name.
        default: model.kind = NodeKind::Free; break;
        }
        Node* made = graph.createWorking(&model);
        if (n.kind == SnapKind::Abstraction)
            made->left = built[term.body(i)];
        if (n.kind == SnapKind::Application) {
            made->left = built[term.left(i)];
            made->right = built[term.right(i)];
        }
        built[k] = made;
    }
    // Read before `built` is moved away; an empty snapshot gives nullptr.
    Node* root = built.empty() ? nullptr : built[0];
    if (byIndex)
        *byIndex = std::move(built);
    return root;
}

}  // namespace qel::engine
