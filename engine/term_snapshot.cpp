#include "engine/term_snapshot.h"

#include <algorithm>
#include <limits>

namespace qel::engine {

std::size_t TermSnapshot::bytes() const {
    std::size_t total = sizeof(TermSnapshot) + nodes.capacity() * sizeof(SnapNode);
    for (const std::string& name : names) total += sizeof(std::string) + name.capacity();
    return total;
}

DeclarationRoots declarationRoots(const TermGraph& graph) {
    DeclarationRoots roots;
    for (const DeclarationEntry& entry : graph.declarations)
        if (entry.term) roots.emplace(entry.term, entry.name);
    return roots;
}

namespace {

class Snapper {
public:
    Snapper(TermGraph& graph, std::size_t maxNodes, const DeclarationRoots* roots)
        : graph_(graph), maxNodes_(maxNodes), roots_(roots) {}

    TermSnapshot take(const Node* root) {
        work_.push_back({root, 0, false});
        while (!work_.empty()) {
            Item item = work_.back();
            work_.pop_back();
            if (item.exit)
                leave(item.index, item.node->name);
            else
                enter(item.node);
        }
        out_.fullSize = static_cast<std::int64_t>(out_.nodes.size()) + leftOut_;
        return std::move(out_);
    }

private:
    struct Item {
        const Node* node;
        std::uint32_t index;
        bool exit;
    };

    std::uint32_t nameIndex(NameId id) {
        auto [it, added] = nameIndex_.emplace(id, static_cast<std::uint32_t>(out_.names.size()));
        if (added) out_.names.emplace_back(graph_.names.text(id));
        return it->second;
    }

    // A link to nothing (a dangling pointer) shows as a free "?".
    std::uint32_t unknownName() {
        if (unknown_ == 0) {
            unknown_ = static_cast<std::uint32_t>(out_.names.size());
            out_.names.emplace_back("?");
        }
        return unknown_;
    }

    // Follows pointers; the outermost declaration met names the subterm.
    const Node* resolve(const Node* node, std::uint32_t& label) {
        for (int guard = 0; node; ++guard) {
            if (label == 0 && roots_) {
                auto found = roots_->find(node);
                if (found != roots_->end()) label = nameIndex(found->second);
            }
            if (node->kind != NodeKind::Pointer || guard > 1'000'000) break;
            node = graph_.lookup(node->target);
        }
        return node;
    }

    void enter(const Node* node) {
        const auto index = static_cast<std::uint32_t>(out_.nodes.size());
        if (!node) {
            out_.nodes.push_back({SnapKind::Free, unknownName(), 0, -1, index + 1});
            return;
        }
        if (out_.nodes.size() >= maxNodes_) {
            const std::int64_t size = std::max<std::int64_t>(graph_.size(node), 1);
            leftOut_ += size - 1;
            const auto clamped = static_cast<std::int32_t>(
                std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
            out_.nodes.push_back({SnapKind::Elided, 0, 0, clamped, index + 1});
            return;
        }
        std::uint32_t label = 0;
        node = resolve(node, label);
        if (!node) {
            out_.nodes.push_back({SnapKind::Free, unknownName(), label, -1, index + 1});
            return;
        }
        switch (node->kind) {
        case NodeKind::Abstraction: {
            out_.nodes.push_back({SnapKind::Abstraction, nameIndex(node->name), label, -1, 0});
            binders_[node->name].push_back(index);
            work_.push_back({node, index, true});
            work_.push_back({node->left, 0, false});
            break;
        }
        case NodeKind::Combination:
            out_.nodes.push_back({SnapKind::Application, 0, label, -1, 0});
            work_.push_back({node, index, true});
            work_.push_back({node->right, 0, false});
            work_.push_back({node->left, 0, false});
            break;
        case NodeKind::Variable: {
            auto bound = binders_.find(node->name);
            const std::int32_t binder =
                bound != binders_.end() && !bound->second.empty() ? static_cast<std::int32_t>(bound->second.back()) : -1;
            out_.nodes.push_back({SnapKind::Variable, nameIndex(node->name), label, binder, index + 1});
            break;
        }
        default:
            out_.nodes.push_back({SnapKind::Free, nameIndex(node->name), label, -1, index + 1});
            break;
        }
    }

    void leave(std::uint32_t index, NameId name) {
        SnapNode& n = out_.nodes[index];
        n.end = static_cast<std::uint32_t>(out_.nodes.size());
        if (n.kind == SnapKind::Abstraction) {
            auto& stack = binders_[name];
            if (!stack.empty()) stack.pop_back();
        }
    }

    TermGraph& graph_;
    std::size_t maxNodes_;
    const DeclarationRoots* roots_;
    TermSnapshot out_;
    std::vector<Item> work_;
    std::unordered_map<NameId, std::uint32_t> nameIndex_;
    std::unordered_map<NameId, std::vector<std::uint32_t>> binders_;
    std::int64_t leftOut_ = 0;
    std::uint32_t unknown_ = 0;
};

}  // namespace

TermSnapshot snapshot(TermGraph& graph, const Node* root, std::size_t maxNodes, const DeclarationRoots* roots) {
    return Snapper(graph, maxNodes, roots).take(root);
}

}  // namespace qel::engine
