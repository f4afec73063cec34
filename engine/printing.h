// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two renderings of a term in lambda notation: `text` builds one string,
// `print` streams the retranslated rendering (labels shown) to a sink.
//
// With the renaming suffix hidden, an abstraction whose body leaves free a
// variable of another name that would show the same (or a free variable that
// shows the same) is shown with its whole name, and so are the occurrences it
// binds.  A rendering stops after kRenderLimit characters, or when a stop is
// requested while it is under way, and then ends with "...".

#include "engine/term_graph.h"

#include <cstddef>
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

inline constexpr std::size_t kRenderLimit = 16'777'216;
// Written after the line end that follows a rendering cut short.
inline constexpr const char* kTooLargeNote = "The term is too large to show in full.\n";

// Each returns true when the rendering was cut short.
bool appendText(const TermGraph& graph, const Node* node, bool showRenaming, std::string& out);
std::string text(const TermGraph& graph, const Node* node, bool showRenaming, bool* cut = nullptr);
bool print(const TermGraph& graph, const Node* node, bool showRenaming, TextSink& sink);

// `text`, telling where the subterm `node` of the mark stands in it: its
// first character and one past its last (both 0 when it is not shown).
struct TextMark {
    const Node* node = nullptr;
    std::size_t begin = 0, end = 0;
};
std::string markedText(const TermGraph& graph, const Node* node, bool showRenaming, TextMark& mark,
                       bool* cut = nullptr);

// Writes the rendering of `node`, the line end and, when it was cut, the note.
void writeTermLine(const TermGraph& graph, const Node* node, bool showRenaming, TextSink& sink);

}  // namespace qel::engine
