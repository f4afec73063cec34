// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The string table.  A command's string holds its status-bar prompt, then
// after "\n" its tooltip.

#include <QString>

namespace qel::res {

// The string with that number; empty when the table has none.
QString loadString(int id);
// The part of a command string before "\n" (status-bar prompt).
QString promptOf(int id);
// The part after "\n" (tooltip); empty when the string has none.
QString tooltipOf(int id);

}  // namespace qel::res
