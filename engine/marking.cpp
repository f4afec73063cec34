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
    std::size_t operator()(const Shape& s) const { return static_cast<std::size_t>(s.hash ^ (s.size * 0x9E3779B97F4A7C15ull)); }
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
    if (!body.matchable()) return kUnmatchable;
    return {std::min(body.size + 1, kSizeCap), mix(kAbstraction, body.hash)};
}

Shape combination(Shape left, Shape right) {
    if (!left.matchable() || !right.matchable()) return kUnmatchable;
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
        if (memo.count(frame.node)) continue;
        const Node* kids[2] = {nullptr, nullptr};
        int count = children(frame.node, kids);
        if (!frame.expanded) {
            stack.push_back({frame.node, true});
            for (int i = 0; i < count; ++i)
                if (!memo.count(kids[i])) stack.push_back({kids[i], false});
            continue;
        }
        memo[frame.node] = combine(frame.node, kids, memo);
    }
    return memo.at(root);
}

// The result side: only the nodes as they stand; a pointer or base node
// equals nothing.
class ResultIndex {
public:
    explicit ResultIndex(const Node* root) {
        shapeOf(root, m_shapes, children, [](const Node* n, const Node* const* kids, const auto& memo) {
            switch (n->kind) {
            case NodeKind::Abstraction: return kids[0] ? abstraction(memo.at(kids[0])) : kUnmatchable;
            case NodeKind::Combination: return kids[1] ? combination(memo.at(kids[0]), memo.at(kids[1])) : kUnmatchable;
            case NodeKind::Variable: return leaf(kVariable);
            case NodeKind::Free: return leaf(kFree);
            default: return kUnmatchable;
            }
        });
        for (const auto& [node, shape] : m_shapes)
            if (shape.matchable()) m_byShape[shape].push_back(const_cast<Node*>(node));
    }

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

    std::unordered_map<const Node*, Shape> m_shapes;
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
        if (!model) return kUnmatchable;
        return shapeOf(model, m_shapes, [this](const Node* n, const Node** kids) { return children(n, kids); },
                       [](const Node* n, const Node* const* kids, const auto& memo) {
                           switch (n->kind) {
                           case NodeKind::Abstraction: return kids[0] ? abstraction(memo.at(kids[0])) : kUnmatchable;
                           case NodeKind::Combination: return kids[1] ? combination(memo.at(kids[0]), memo.at(kids[1])) : kUnmatchable;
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
        for (const Node* link : chain) m_targets[link] = n;
        return n;
    }

private:
    int children(const Node* n, const Node** kids) {
        switch (n->kind) {
        case NodeKind::Abstraction:
            kids[0] = n->left;
            return n->left ? 1 : 0;
        case NodeKind::Combination:
            kids[0] = n->left;
            kids[1] = n->right;
            return n->left && n->right ? 2 : 0;
        case NodeKind::Pointer: {
            // Only an abstraction or a variable at the chain's end can be
            // taken for the pointer; anything else equals nothing.
            const Node* end = finalTarget(n);
            if (!end || (end->kind != NodeKind::Abstraction && end->kind != NodeKind::Variable)) return 0;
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

// Answers of `equals` for an abstraction against a declaration that is a
// pointer: the pointer's target takes its place, so every declaration of a
// chain ending at the same node gets the same answer.
class AbstractionAnswers {
public:
    template <class Compare>
    bool get(const Node* abstraction, const Node* target, Compare compare) {
        auto [it, fresh] = m_answers.try_emplace({abstraction, target}, false);
        if (fresh) it->second = compare();
        return it->second;
    }

private:
    struct PairHash {
        std::size_t operator()(const std::pair<const Node*, const Node*>& p) const {
            return std::hash<const Node*>()(p.first) * 31 + std::hash<const Node*>()(p.second);
        }
    };
    std::unordered_map<std::pair<const Node*, const Node*>, bool, PairHash> m_answers;
};

}  // namespace

bool markAllDeclarations(TermGraph& graph, Node* result, const std::function<bool()>& stopped) {
    if (!result) return true;
    ResultIndex index(result);
    ModelShapes models(graph);
    AbstractionAnswers answers;
    constexpr int kStopCheckInterval = 1024;
    int sinceCheck = 0;
    for (auto it = graph.declarations.rbegin(); it != graph.declarations.rend(); ++it) {
        if (stopped()) return false;
        const Node* model = it->normalForm ? it->normalForm : it->term;
        const std::vector<Node*>* nodes = index.candidates(models.of(model));
        if (!nodes) continue;
        for (Node* n : *nodes) {
            if (++sinceCheck == kStopCheckInterval) {
                sinceCheck = 0;
                if (stopped()) return false;
            }
            // An abstraction keeps a label it already has; the others take the
            // label of every match.
            if (n->kind == NodeKind::Abstraction && n->label != 0) continue;
            auto compare = [&] { return equals(graph, n, model); };
            bool equal = n->kind == NodeKind::Abstraction && model->kind == NodeKind::Pointer
                             ? answers.get(n, models.finalTarget(model), compare)
                             : compare();
            if (equal) n->label = it->name;
        }
    }
    return true;
}

}  // namespace qel::engine
