#pragma once
// The two renderings of a term in lambda notation: `text` builds one string,
// `print` streams the retranslated rendering (labels shown) to a sink.

#include "engine/term_graph.h"

#include <string>
#include <string_view>

namespace qel::engine {

// Where the engine's text goes.  `formatted` is the console's formatted write
// (whole lines and line ends), `plain` its plain write (terms and trace pieces).
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void formatted(std::string_view text) = 0;
    virtual void plain(std::string_view text) = 0;
    virtual void messageBox(std::string_view text) = 0;
};

// A sink that drops everything (benchmarks, runs without a console).
class NullSink final : public TextSink {
public:
    void formatted(std::string_view) override {}
    void plain(std::string_view) override {}
    void messageBox(std::string_view) override {}
};

void appendText(const TermGraph& graph, const Node* node, bool showRenaming, std::string& out);
std::string text(const TermGraph& graph, const Node* node, bool showRenaming);
void print(const TermGraph& graph, const Node* node, bool showRenaming, TextSink& sink);

}  // namespace qel::engine
