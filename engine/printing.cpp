#include "engine/printing.h"

#include <cstdint>
#include <vector>

namespace qel::engine {

namespace {

// A walk's pending work: a node to render, or one of two literal pieces.
constexpr std::uintptr_t kClose = 1;  // ")"
constexpr std::uintptr_t kBlank = 2;  // " "

std::uintptr_t entry(const Node* node) { return reinterpret_cast<std::uintptr_t>(node); }

// Renders `root` piece by piece into `emit`.  Labels stand in for the
// subterms they name; a combination's label is shown only by `text`.
template <typename Emit>
void render(const TermGraph& graph, const Node* root, bool showRenaming, bool combinationLabels, Emit&& emit) {
    std::vector<std::uintptr_t> stack;
    stack.push_back(entry(root));
    while (!stack.empty()) {
        std::uintptr_t top = stack.back();
        stack.pop_back();
        if (top == kClose) {
            emit(")");
            continue;
        }
        if (top == kBlank) {
            emit(" ");
            continue;
        }
        const Node* n = reinterpret_cast<const Node*>(top);
        if (!n) continue;
        if (n->kind == NodeKind::Pointer) {
            stack.push_back(entry(graph.lookup(n->target)));
            continue;
        }
        if (n->label != 0 && (n->kind != NodeKind::Combination || combinationLabels)) {
            emit(graph.names.text(n->label));
            continue;
        }
        switch (n->kind) {
        case NodeKind::Abstraction:
            emit("(~");
            emit(graph.names.shown(n->name, showRenaming));
            emit(".");
            stack.push_back(kClose);
            stack.push_back(entry(n->left));
            break;
        case NodeKind::Combination:
            emit("(");
            stack.push_back(kClose);
            stack.push_back(entry(n->right));
            stack.push_back(kBlank);
            stack.push_back(entry(n->left));
            break;
        default:
            emit(graph.names.shown(n->name, showRenaming));
            break;
        }
    }
}

}  // namespace

void appendText(const TermGraph& graph, const Node* node, bool showRenaming, std::string& out) {
    render(graph, node, showRenaming, true, [&out](std::string_view piece) { out.append(piece); });
}

std::string text(const TermGraph& graph, const Node* node, bool showRenaming) {
    std::string out;
    appendText(graph, node, showRenaming, out);
    return out;
}

void print(const TermGraph& graph, const Node* node, bool showRenaming, TextSink& sink) {
    // Pieces are gathered into blocks so that a long result is not thousands
    // of console writes; the text written is the same.
    constexpr std::size_t kBlock = 4096;
    std::string block;
    render(graph, node, showRenaming, false, [&](std::string_view piece) {
        block.append(piece);
        if (block.size() >= kBlock) {
            sink.plain(block);
            block.clear();
        }
    });
    if (!block.empty()) sink.plain(block);
}

}  // namespace qel::engine
