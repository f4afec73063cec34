// SPDX-License-Identifier: GPL-3.0-or-later
// The run explorer's model on any text: a term it reads prints (names shown
// whole) as text that reads back as the same term, every node's place lies
// inside the text it prints, and
// the parts of its pictures and the names it marks refer only to the term's
// nodes.
#include "explorer/model/decoder.h"
#include "explorer/model/term_layout.h"
#include "explorer/model/term_text.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace explorer = qel::explorer;

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

// Names shown whole: without their renaming suffix two names may print alike.
void checkText(const explorer::TermSnapshot& term) {
    for (const bool showRenaming : {false, true}) {
        explorer::TextOptions options;
        options.showRenaming = showRenaming;
        const explorer::TermText shown = explorer::renderText(term, options);
        require(shown.spans.size() == term.nodes.size());
        for (const auto& [first, last] : shown.spans)
            require(first <= last && last <= shown.text.size());
        if (!showRenaming)
            continue;
        const std::optional<explorer::TermSnapshot> again = explorer::parseTerm(shown.text);
        require(again && explorer::renderText(*again, options).text == shown.text);
    }
}

template <typename Items>
void requireNodes(const Items& items, std::size_t nodes) {
    for (const auto& item : items)
        require(item.node < nodes);
}

void checkPictures(const explorer::TermSnapshot& term, const std::vector<std::string>& names) {
    explorer::LayoutOptions options;
    options.names = &names;
    options.maxNodes = 300;
    const explorer::TreeLayout tree = explorer::layoutTree(term, options);
    requireNodes(tree.items, term.nodes.size());
    for (const explorer::TreeItem& item : tree.items)
        require(item.parent < std::int32_t(tree.items.size()) && item.binder < std::int32_t(tree.items.size()));
    const explorer::DiagramLayout diagram = explorer::layoutDiagram(term, options);
    for (const auto* lines : {&diagram.bars, &diagram.verticals, &diagram.links})
        requireNodes(*lines, term.nodes.size());
    requireNodes(diagram.boxes, term.nodes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<explorer::TermSnapshot> term =
        explorer::parseTerm(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!term)
        return 0;
    checkText(*term);
    const auto shared = std::make_shared<const explorer::TermSnapshot>(*term);
    const std::vector<std::string> names = explorer::markNames(*term, {{"_self", shared}});
    require(names.size() == term->nodes.size() && names[0] == "_self");
    checkPictures(*term, names);
    explorer::decode(*term);
    if (term->nodes[0].kind == qel::engine::SnapKind::Abstraction) {
        const explorer::TermSnapshot redex = explorer::applied(*term, *term);
        checkText(redex);
        for (const std::uint32_t node : explorer::boundOccurrences(*term))
            require(node < term->nodes.size());
    }
    return 0;
}
