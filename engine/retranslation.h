// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Retranslation: naming the subterms of a result that equal declarations of
// the program, optionally after reducing the declarations to normal form.

#include "engine/printing.h"
#include "engine/reduction.h"
#include "engine/run_options.h"
#include "engine/term_graph.h"

namespace qel::engine {

// The note after the retranslated line when the step limit cut the deep
// normalisation short: this, the first declaration it did not finish, then
// kCutShortNoteEnd.
inline constexpr const char* kCutShortNoteStart = "Retranslation: reducing the definitions reached the step limit at ";
inline constexpr const char* kCutShortNoteEnd = "; it and the definitions after it were matched as written.\n";

// Structural comparison that ignores the names of bound variables but not
// which abstraction binds each variable.
bool equals(const TermGraph& graph, const Node* node, const Node* other);

// Labels the subterms of `root` that equal the entry's normal form (or its
// term when it has none); true when anything matched.
bool markDeclaration(TermGraph& graph, Node* root, const DeclarationEntry& entry);

// Deep mode's normalisation: every declaration in table order, reduced by
// normal-order passes while each makes it smaller.  Returns the first one
// that the step limit cut short, or nullptr.
const DeclarationEntry* normaliseDeclarations(TermGraph& graph, Reducer& reducer);

// Writes "Retranslating...", normalises the declarations in deep mode, marks
// `result` with every declaration from the last to the first and prints it.
void retranslate(TermGraph& graph, Reducer& reducer, Node* result, RetranslationMode mode, bool showRenaming,
                 TextSink& sink);

}  // namespace qel::engine
