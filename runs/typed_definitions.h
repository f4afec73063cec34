// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Definitions typed at a prompt or into the evaluation line, "define _name =
// term", kept by name in the order typed and compiled as sources of their
// own beside the files a term sees.

#include "compiler/includes.h"
#include "compiler/options.h"

#include <string>
#include <utility>
#include <vector>

namespace qel {

// "define _name = term" lines typed at a prompt, by name, in the order typed.
using TypedDefinitions = std::vector<std::pair<std::string, std::string>>;  // name, line

// Whether a typed line is a definition: it begins with the word "define".
bool isDefineLine(const std::string& line);
// The name a define line defines, ended as the editor ends names; empty when
// no "_name" follows "define".
std::string definedName(const std::string& line);
// The name under which a typed definition's messages name its line.
std::string typedSourceName(const std::string& name);
// `typed` with `line` as the definition of `name`: an earlier one of the
// name is dropped and the new one comes last.
TypedDefinitions withDefinition(const TypedDefinitions& typed, const std::string& name, const std::string& line);
// Definitions by name from their lines.
TypedDefinitions typedDefinitions(const std::vector<std::string>& lines);
// What a term sees: `sources`, or the standard library when there are none
// and definitions are typed, then each typed definition as a source of its
// own.
std::vector<vrk::RootSource> withTypedDefinitions(std::vector<vrk::RootSource> sources, const TypedDefinitions& typed,
                                                  const vrk::Options& options);

}  // namespace qel
