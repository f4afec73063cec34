// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/marking.h"

#include "engine/retranslation.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qel::engine {
namespace {

// Size and skeleton hash of a term; size -1 when no term can equal it.
struct Shape {
    std::int64_t size = -1;
    std::uint64_t hash = 0;
    bool matchable() const { return size >= 0; }
    bool operator==(const Shape&) const = default;
};

struct ShapeHash {
    std::size_t operator()(const Shape& s) const {
        return static_cast<std::size_t>(s.hash ^ (s.size * 0x9E3779B97F4A7C15ull));
    }
};

constexpr std::int64_t kSizeCap = std::int64_t(1) << 60;
constexpr Shape kUnmatchable{};

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

enum : std::uint64_t { kAbstraction = 1, kCombination = 2, kVariable = 3, kFree = 4 };

Shape leaf(std::uint64_t tag) { return {1, mix(tag, tag)}; }

Shape abstraction(Shape body) {
    if (!body.matchable())
        return kUnmatchable;
    return {std::min(body.size + 1, kSizeCap), mix(kAbstraction, body.hash)};
}

Shape combination(Shape left, Shape right) {
    if (!left.matchable() || !right.matchable())
        return kUnmatchable;
    return {std::min(left.size + right.size + 1, kSizeCap), mix(mix(kCombination, left.hash), right.hash)};
}

// Shapes of the nodes below `root`, each computed once (a node reached
// twice keeps its first shape).  `children` gives the nodes a node's shape
// depends on; `combine` makes its shape from theirs.
template <class Children, class Combine>
Shape shapeOf(const Node* root, std::unordered_map<const Node*, Shape>& memo, Children children, Combine combine) {
    struct Frame {
        const Node* node;
        bool expanded;
    };
    std::vector<Frame> stack{{root, false}};
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        if (memo.count(frame.node))
            continue;
        const Node* kids[2] = {nullptr, nullptr};
        int count = children(frame.node, kids);
        if (!frame.expanded) {
            stack.push_back({frame.node, true});
            for (int i = 0; i < count; ++i)
                if (!memo.count(kids[i]))
                    stack.push_back({kids[i], false});
            continue;
        }
        memo[frame.node] = combine(frame.node, kids, memo);
    }
    return memo.at(root);
}

// The result side: only the nodes as they stand; a pointer or base node
// equals nothing.  Only the nodes whose shape is `wanted` (one that some
// declaration has) are kept, each once.  Working nodes form a tree, so only
// registered nodes can be reached twice; their shapes are remembered.
class ResultIndex {
public:
    ResultIndex(const Node* root, const TermGraph& graph,
                const std::unordered_map<Shape, std::vector<Node*>, ShapeHash>& wanted)
        : m_byShape(wanted) {
        struct Frame {
            const Node* node;
            bool expanded;
        };
        std::vector<Frame> stack{{root, false}};
        std::vector<Shape> shapes;  // of the finished parts waiting to be combined
        while (!stack.empty()) {
            const Frame frame = stack.back();
            stack.pop_back();
            const Node* n = frame.node;
            const Node* kids[2] = {nullptr, nullptr};
            if (!frame.expanded) {
                const bool registered = graph.isRegistered(n);
                if (registered) {
                    if (auto it = m_registered.find(n); it != m_registered.end()) {
                        shapes.push_back(it->second);
                        continue;
                    }
                }
                const int count = children(n, kids);
                if (count == 0) {
                    shapes.push_back(finish(n, leafShape(n), registered));
                    continue;
                }
                stack.push_back({n, true});
                for (int i = count; i-- > 0;)
                    stack.push_back({kids[i], false});
                continue;
            }
            Shape shape;
            if (n->kind == NodeKind::Abstraction) {
                shape = abstraction(shapes.back());
                shapes.pop_back();
            } else {
                const Shape right = shapes.back();
                shapes.pop_back();
                shape = combination(shapes.back(), right);
                shapes.pop_back();
            }
            shapes.push_back(finish(n, shape, graph.isRegistered(n)));
        }
    }

    std::size_t size() const { return m_size; }

    const std::vector<Node*>* candidates(const Shape& shape) const {
        auto it = m_byShape.find(shape);
        return it == m_byShape.end() ? nullptr : &it->second;
    }

private:
    static int children(const Node* n, const Node** kids) {
        if (n->kind == NodeKind::Abstraction && n->left) {
            kids[0] = n->left;
            return 1;
        }
        if (n->kind == NodeKind::Combination && n->left && n->right) {
            kids[0] = n->left;
            kids[1] = n->right;
            return 2;
        }
        return 0;
    }

    static Shape leafShape(const Node* n) {
        switch (n->kind) {
        case NodeKind::Variable: return leaf(kVariable);
        case NodeKind::Free: return leaf(kFree);
        default: return kUnmatchable;
        }
    }

    Shape finish(const Node* n, Shape shape, bool registered) {
        ++m_size;
        if (registered)
            m_registered.emplace(n, shape);
        if (shape.matchable())
            if (auto it = m_byShape.find(shape); it != m_byShape.end())
                it->second.push_back(const_cast<Node*>(n));
        return shape;
    }

    std::size_t m_size = 0;
    std::unordered_map<const Node*, Shape> m_registered;
    std::unordered_map<Shape, std::vector<Node*>, ShapeHash> m_byShape;
};

// The declaration side: a pointer stands for its target where `equals`
// lets it (an abstraction or a variable), and for nothing elsewhere.  A
// pointer's shape is that of the next node in its chain, so a chain of
// declarations naming one another is followed once, not once per link.
class ModelShapes {
public:
    explicit ModelShapes(const TermGraph& graph) : m_graph(graph) {}

    Shape of(const Node* model) {
        if (!model)
            return kUnmatchable;
        return shapeOf(
            model, m_shapes, [this](const Node* n, const Node** kids) { return children(n, kids); },
            [](const Node* n, const Node* const* kids, const auto& memo) {
                switch (n->kind) {
                case NodeKind::Abstraction: return kids[0] ? abstraction(memo.at(kids[0])) : kUnmatchable;
                case NodeKind::Combination:
                    return kids[1] ? combination(memo.at(kids[0]), memo.at(kids[1])) : kUnmatchable;
                case NodeKind::Variable: return leaf(kVariable);
                case NodeKind::Free: return leaf(kFree);
                case NodeKind::Pointer: return kids[0] ? memo.at(kids[0]) : kUnmatchable;
                default: return kUnmatchable;
                }
            });
    }

    // The node at the end of a pointer chain, found once per chain.
    const Node* finalTarget(const Node* n) {
        std::vector<const Node*> chain;
        while (n && n->kind == NodeKind::Pointer) {
            if (auto it = m_targets.find(n); it != m_targets.end()) {
                n = it->second;
                break;
            }
            chain.push_back(n);
            n = m_graph.lookup(n->target);
        }
        for (const Node* link : chain)
            m_targets[link] = n;
        return n;
    }

private:
    int children(const Node* n, const Node** kids) {
        switch (n->kind) {
        case NodeKind::Abstraction: kids[0] = n->left; return n->left ? 1 : 0;
        case NodeKind::Combination:
            kids[0] = n->left;
            kids[1] = n->right;
            return n->left && n->right ? 2 : 0;
        case NodeKind::Pointer: {
            // Only an abstraction or a variable at the chain's end can be
            // taken for the pointer; anything else equals nothing.
            const Node* end = finalTarget(n);
            if (!end || (end->kind != NodeKind::Abstraction && end->kind != NodeKind::Variable))
                return 0;
            kids[0] = m_graph.lookup(n->target);
            return kids[0] ? 1 : 0;
        }
        default: return 0;
        }
    }

    const TermGraph& m_graph;
    std::unordered_map<const Node*, Shape> m_shapes;
    std::unordered_map<const Node*, const Node*> m_targets;
};

// The answers of `equals` for a result node against a declaration node, each
// pair worked out once, so that declarations nesting one another cost their
// size once, not once per declaration.  Without binders above them two nodes
// compare as `equals` compares them at the top; abstractions combine the
// answer for their bodies with the one place binders matter: a name free in
// the bodies is bound by the one abstraction and not by the other exactly
// when the two binders' names differ and either of them occurs free there.
// (Equal bodies have the same free names, so those of the result's body
// suffice.)  Memory stays in proportion to the result: beyond `memoLimit`
// answers of each kind, new ones are worked out without being kept.
class Confirmer {
public:
    Confirmer(ModelShapes& models, std::size_t memoLimit) : m_models(models), m_memoLimit(memoLimit) {}

    bool equal(const Node* a, const Node* b) {
        std::vector<Frame>& stack = m_frames;
        stack.assign(1, {a, b, nullptr, 0});
        bool answer = false;  // of the frame last finished
        while (!stack.empty()) {
            Frame& f = stack.back();
            bool done = true;
            if (f.stage == 0) {
                if (inner(f.a)) {
                    if (const auto it = m_equal.find({f.a, f.b}); it != m_equal.end()) {
                        answer = it->second;
                        stack.pop_back();
                        continue;
                    }
                }
                if (!f.a || !f.b) {
                    answer = false;
                } else {
                    switch (f.a->kind) {
                    case NodeKind::Abstraction:
                        f.resolved = end(f.b);
                        done = !f.resolved || f.resolved->kind != NodeKind::Abstraction;
                        answer = false;
                        break;
                    case NodeKind::Combination:
                        done = f.b->kind != NodeKind::Combination;
                        answer = false;
                        break;
                    case NodeKind::Variable:
                        answer = end(f.b) && end(f.b)->kind == NodeKind::Variable && f.a->name == f.b->name;
                        break;
                    case NodeKind::Free: answer = f.b->kind == NodeKind::Free && f.a->name == f.b->name; break;
                    default: answer = false; break;
                    }
                }
            } else if (f.a->kind == NodeKind::Abstraction) {
                const NameId mine = f.a->name, theirs = f.resolved->name;
                answer = answer && (mine == theirs || (!occursFree(f.a->left, mine) && !occursFree(f.a->left, theirs)));
            } else if (f.stage == 1) {
                done = !answer;  // the left parts differ: so do the combinations
            }
            if (!done) {
                const int stage = f.stage++;
                const Node* childA = stage == 1 ? f.a->right : f.a->left;
                const Node* childB = f.a->kind == NodeKind::Abstraction ? f.resolved->left
                                     : stage == 1                       ? f.b->right
                                                                        : f.b->left;
                stack.push_back({childA, childB, nullptr, 0});
                continue;
            }
            // A leaf's answer costs less to work out again than to keep.
            if (inner(f.a) && m_equal.size() < m_memoLimit)
                m_equal.emplace(std::make_pair(f.a, f.b), answer);
            stack.pop_back();
        }
        return answer;
    }

private:
    // The node a declaration node stands for: a pointer's chain followed.
    const Node* end(const Node* n) { return n->kind == NodeKind::Pointer ? m_models.finalTarget(n) : n; }

    // Whether a variable named `name` occurs in `root` unbound by the
    // abstractions of `root` (as `equals` finds binders), each node's answer
    // worked out once; without room to keep answers, by a plain walk.
    bool occursFree(const Node* root, NameId name) {
        std::vector<std::pair<const Node*, bool>>& stack = m_occursStack;
        stack.assign(1, {root, false});
        while (!stack.empty()) {
            auto& [n, expanded] = stack.back();
            if (!inner(n) || m_free.count({n, name})) {
                stack.pop_back();
                continue;
            }
            if (!expanded && !(n->kind == NodeKind::Abstraction && n->name == name)) {
                expanded = true;
                const Node* kids[2] = {n->left, n->kind == NodeKind::Combination ? n->right : nullptr};
                for (const Node* kid : kids)
                    if (inner(kid) && !m_free.count({kid, name}))
                        stack.push_back({kid, false});
                continue;
            }
            bool answer = false;
            if (n->kind == NodeKind::Abstraction)
                answer = n->name != name && freeIn(n->left, name);
            else
                answer = freeIn(n->left, name) || freeIn(n->right, name);
            if (m_free.size() >= m_memoLimit)
                return occursFreePlain(root, name);
            m_free.emplace(std::make_pair(n, name), answer);
            stack.pop_back();
        }
        return freeIn(root, name);
    }

    static bool inner(const Node* n) {
        return n && (n->kind == NodeKind::Abstraction || n->kind == NodeKind::Combination);
    }

    // The answer for a leaf, or the one kept for an inner node.
    bool freeIn(const Node* n, NameId name) const {
        if (!n)
            return false;
        if (inner(n))
            return m_free.at({n, name});
        return n->kind == NodeKind::Variable && n->name == name;
    }

    static bool occursFreePlain(const Node* root, NameId name) {
        std::vector<const Node*> stack{root};
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            if (!n)
                continue;
            switch (n->kind) {
            case NodeKind::Variable:
                if (n->name == name)
                    return true;
                break;
            case NodeKind::Abstraction:
                if (n->name != name)
                    stack.push_back(n->left);
                break;
            case NodeKind::Combination:
                stack.push_back(n->left);
                stack.push_back(n->right);
                break;
            default: break;
            }
        }
        return false;
    }

    struct PairHash {
        template <class T>
        std::size_t operator()(const std::pair<const Node*, T>& p) const {
            return std::hash<const Node*>()(p.first) * 31 + std::hash<T>()(p.second);
        }
    };
    struct Frame {
        const Node* a;
        const Node* b;
        const Node* resolved;  // an abstraction's partner, the pointer followed
        int stage;
    };
    ModelShapes& m_models;
    const std::size_t m_memoLimit;
    std::vector<Frame> m_frames;  // equal's stack, kept between calls
    std::vector<std::pair<const Node*, bool>> m_occursStack;
    std::unordered_map<std::pair<const Node*, const Node*>, bool, PairHash> m_equal;
    std::unordered_map<std::pair<const Node*, NameId>, bool, PairHash> m_free;
};

}  // namespace

bool markAllDeclarations(TermGraph& graph, Node* result, const std::function<bool()>& stopped) {
    if (!result)
        return true;
    ModelShapes models(graph);
    std::vector<Shape> modelShapes;
    std::unordered_map<Shape, std::vector<Node*>, ShapeHash> wanted;
    for (const DeclarationEntry& declaration : graph.declarations) {
        const Node* model = declaration.normalForm ? declaration.normalForm : declaration.term;
        modelShapes.push_back(models.of(model));
        if (modelShapes.back().matchable())
            wanted.try_emplace(modelShapes.back());
    }
    ResultIndex index(result, graph, wanted);
    Confirmer confirm(models, std::max<std::size_t>(std::size_t(1) << 16, 4 * index.size()));
    constexpr int kStopCheckInterval = 1024;
    int sinceCheck = 0;
    for (std::size_t d = graph.declarations.size(); d-- > 0;) {
        if (stopped())
            return false;
        const DeclarationEntry* it = &graph.declarations[d];
        const Node* model = it->normalForm ? it->normalForm : it->term;
        const std::vector<Node*>* nodes = index.candidates(modelShapes[d]);
        if (!nodes)
            continue;
        for (Node* n : *nodes) {
            if (++sinceCheck == kStopCheckInterval) {
                sinceCheck = 0;
                if (stopped())
                    return false;
            }
            // An abstraction keeps a label it already has; the others take the
            // label of every match.
            if (n->kind == NodeKind::Abstraction && n->label != 0)
                continue;
            if (confirm.equal(n, model))
                n->label = it->name;
        }
    }
    return true;
}

}  // namespace qel::engine
