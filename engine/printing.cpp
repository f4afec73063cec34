// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/printing.h"

#include "engine/free_names.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qel::engine {

namespace {

// A walk's pending work: a node to render, or one of the literal pieces, or
// the end of an abstraction's scope.
constexpr std::uintptr_t kClose = 1;    // ")"
constexpr std::uintptr_t kBlank = 2;    // " "
constexpr std::uintptr_t kLeave = 3;    // ")" and the binder leaves the path
constexpr std::uintptr_t kMarkEnd = 4;  // the marked subterm ends here

std::uintptr_t entry(const Node* node) { return reinterpret_cast<std::uintptr_t>(node); }

// Decides which abstractions show their whole name.  Only a name with a
// renaming suffix can show differently, so only such abstractions are looked
// into; each is decided once per rendering.
class WholeNames {
public:
    explicit WholeNames(const TermGraph& graph) : m_graph(graph), m_pointers(graph, false) {}

    bool showsWhole(const Node* abstraction) {
        if (m_graph.names.shortText(abstraction->name).size() == m_graph.names.text(abstraction->name).size())
            return false;
        auto [it, fresh] = m_decided.try_emplace(abstraction, false);
        if (fresh)
            it->second = bodyShowsAlike(abstraction);
        return it->second;
    }

private:
    // Does the body leave free a Variable of another name, or hold a Free
    // node, that shows as the abstraction's name does?
    bool bodyShowsAlike(const Node* abstraction) {
        const NameId own = abstraction->name;
        const std::string_view shown = m_graph.names.shortText(own);
        auto alike = [&](NameId name) { return name != own && m_graph.names.shortText(name) == shown; };
        auto freeAlike = [&](NameId name) { return m_graph.names.shortText(name) == shown; };
        struct Pending {
            const Node* node;
            std::size_t depth;
        };
        std::vector<NameId> scope;
        std::vector<Pending> stack{{abstraction->left, 0}};
        auto bound = [&](NameId name, std::size_t depth) {
            for (std::size_t i = 0; i < depth; ++i)
                if (scope[i] == name)
                    return true;
            return false;
        };
        while (!stack.empty()) {
            auto [n, depth] = stack.back();
            stack.pop_back();
            if (!n)
                continue;
            switch (n->kind) {
            case NodeKind::Variable:
                if (alike(n->name) && !bound(n->name, depth))
                    return true;
                break;
            case NodeKind::Free:
                if (freeAlike(n->name))
                    return true;
                break;
            case NodeKind::Abstraction:
                scope.resize(depth);
                scope.push_back(n->name);
                stack.push_back({n->left, depth + 1});
                break;
            case NodeKind::Combination:
                stack.push_back({n->right, depth});
                stack.push_back({n->left, depth});
                break;
            case NodeKind::Pointer: {
                const FreeNames& inner = m_pointers.pointerTargetNames(n->target);
                for (NameId v : inner.variables())
                    if (alike(v) && !bound(v, depth))
                        return true;
                for (NameId f : inner.frees())
                    if (freeAlike(f))
                        return true;
                break;
            }
            default: break;
            }
        }
        return false;
    }

    const TermGraph& m_graph;
    FreeNameCollector m_pointers;
    std::unordered_map<const Node*, bool> m_decided;
};

// The binders on the rendering's path, for the occurrences they bind.
class BinderPath {
public:
    void enter(NameId name, bool whole) {
        m_binders.push_back({name, whole});
        m_wholeCount += whole ? 1 : 0;
    }
    void leave() {
        m_wholeCount -= m_binders.back().whole ? 1 : 0;
        m_binders.pop_back();
    }
    // An occurrence shows whole when its innermost binder does.
    bool showsWhole(NameId name) const {
        if (m_wholeCount == 0)
            return false;
        for (auto it = m_binders.rbegin(); it != m_binders.rend(); ++it)
            if (it->name == name)
                return it->whole;
        return false;
    }

private:
    struct Binder {
        NameId name;
        bool whole;
    };
    std::vector<Binder> m_binders;
    std::size_t m_wholeCount = 0;
};

// Counts what a rendering has written and tells when it must stop: past the
// limit, or at a stop requested after it began.
class Budget {
public:
    explicit Budget(const TermGraph& graph) : m_graph(graph), m_stopAtStart(graph.stopRequested()) {}

    // The part of `piece` that may still be written; sets `cut` when that is not all of it.
    std::string_view admit(std::string_view piece) {
        if (cut || ++m_pieces % 4096 == 0) {
            if (!m_stopAtStart && m_graph.stopRequested())
                cut = true;
        }
        if (cut)
            return {};
        std::size_t room = kRenderLimit - m_written;
        if (piece.size() > room) {
            cut = true;
            piece = piece.substr(0, room);
        }
        m_written += piece.size();
        return piece;
    }
    std::size_t written() const { return m_written; }
    bool cut = false;

private:
    const TermGraph& m_graph;
    const bool m_stopAtStart;
    std::size_t m_written = 0;
    std::uint32_t m_pieces = 0;
};

// Renders `root` piece by piece into `emit`.  Labels stand in for the
// subterms they name; a combination's label is shown only by `text`.
template <typename Emit>
bool render(const TermGraph& graph, const Node* root, bool showRenaming, bool combinationLabels, Emit&& emit,
            TextMark* mark = nullptr) {
    Budget budget(graph);
    WholeNames wholeNames(graph);
    BinderPath path;
    auto put = [&](std::string_view piece) {
        std::string_view admitted = budget.admit(piece);
        if (!admitted.empty())
            emit(admitted);
    };
    std::vector<std::uintptr_t> stack;
    stack.push_back(entry(root));
    while (!stack.empty() && !budget.cut) {
        std::uintptr_t top = stack.back();
        stack.pop_back();
        if (top == kClose || top == kLeave) {
            if (top == kLeave)
                path.leave();
            put(")");
            continue;
        }
        if (top == kBlank) {
            put(" ");
            continue;
        }
        if (top == kMarkEnd) {
            mark->end = budget.written();
            continue;
        }
        const Node* n = reinterpret_cast<const Node*>(top);
        if (!n)
            continue;
        if (mark && n == mark->node) {
            mark->begin = budget.written();
            stack.push_back(kMarkEnd);
        }
        if (n->kind == NodeKind::Pointer) {
            stack.push_back(entry(graph.lookup(n->target)));
            continue;
        }
        if (n->label != 0 && (n->kind != NodeKind::Combination || combinationLabels)) {
            put(graph.names.text(n->label));
            continue;
        }
        switch (n->kind) {
        case NodeKind::Abstraction: {
            const bool whole = !showRenaming && wholeNames.showsWhole(n);
            put("(~");
            put(graph.names.shown(n->name, showRenaming || whole));
            put(".");
            path.enter(n->name, whole);
            stack.push_back(kLeave);
            stack.push_back(entry(n->left));
            break;
        }
        case NodeKind::Combination:
            put("(");
            stack.push_back(kClose);
            stack.push_back(entry(n->right));
            stack.push_back(kBlank);
            stack.push_back(entry(n->left));
            break;
        case NodeKind::Variable: put(graph.names.shown(n->name, showRenaming || path.showsWhole(n->name))); break;
        default: put(graph.names.shown(n->name, showRenaming)); break;
        }
    }
    if (budget.cut)
        emit("...");
    return budget.cut;
}

}  // namespace

bool appendText(const TermGraph& graph, const Node* node, bool showRenaming, std::string& out) {
    return render(graph, node, showRenaming, true, [&out](std::string_view piece) { out.append(piece); });
}

std::string markedText(const TermGraph& graph, const Node* node, bool showRenaming, TextMark& mark, bool* cut) {
    std::string out;
    bool wasCut = render(
        graph, node, showRenaming, true, [&out](std::string_view piece) { out.append(piece); }, &mark);
    if (cut)
        *cut = wasCut;
    return out;
}

std::string text(const TermGraph& graph, const Node* node, bool showRenaming, bool* cut) {
    TextMark none;
    return markedText(graph, node, showRenaming, none, cut);
}

bool print(const TermGraph& graph, const Node* node, bool showRenaming, TextSink& sink) {
    // Pieces are gathered into blocks so that a long result is not thousands
    // of console writes; the text written is the same.
    constexpr std::size_t kBlock = 4096;
    std::string block;
    bool cut = render(graph, node, showRenaming, false, [&](std::string_view piece) {
        block.append(piece);
        if (block.size() >= kBlock) {
            sink.plain(block);
            block.clear();
        }
    });
    if (!block.empty())
        sink.plain(block);
    return cut;
}

void writeTermLine(const TermGraph& graph, const Node* node, bool showRenaming, TextSink& sink) {
    bool cut = false;
    sink.plain(text(graph, node, showRenaming, &cut));
    sink.formatted("\n");
    if (cut)
        sink.formatted(kTooLargeNote);
}

}  // namespace qel::engine
