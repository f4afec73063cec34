// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compiler positions count bytes of the file; the editor counts characters of
// its text.  These convert within one line, encoding the text as the file
// will hold it.

#include "editor/byte_text.h"

#include <QString>

namespace qel {

// The character index in `line` at which byte column `byteColumn` (from 1)
// of its encoded form begins; the line's length when the column lies beyond.
int characterIndexOfByteColumn(const QString& line, int byteColumn, const ByteTextFormat& format);

// The byte column (from 1) at which the character at `index` begins.
int byteColumnOfCharacterIndex(const QString& line, int index, const ByteTextFormat& format);

}  // namespace qel
