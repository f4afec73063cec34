// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the definitions of a source text: "define", then nothing but blanks
// and control characters, then a name that begins with "_".  The name ends at
// the first separator (slash, blank, parentheses, double quote, apostrophe,
// tab) or at the end of its line.  A definition whose line holds an odd
// number of apostrophes from the name on is taken to sit in a comment.  A
// token longer than 256 characters is not taken for a name.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace qel {

// The names of the definitions, in text order.  std::nullopt when the text
// holds no "define" at all (the tree then drops the file's definition items);
// an empty list when it holds "define" but no valid definition.
std::optional<QStringList> scanDefinitionNames(QStringView text);

// Position of `name` in its definition: the first definition of exactly this
// name outside a comment; failing that, the last one inside a comment;
// std::nullopt when the name has no definition.
std::optional<qsizetype> findDefinitionName(QStringView text, QStringView name);

}  // namespace qel
