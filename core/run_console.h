// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console a run writes to: the interpreter, the compiler driver and the
// editor's messages all write through this interface.  The console window's
// handle, the command-line mode and the tests implement it.

#include <string>
#include <string_view>

namespace qel {

// The most characters a console line shows: a longer line wraps there.
inline constexpr int kConsoleColumns = 127;

// Implementations serialise writers themselves.
class RunConsole {
public:
    virtual ~RunConsole() = default;
    // The formatted write: `text` is already formatted.  Returns -1 and writes
    // nothing when the text is as long as the console's capacity or longer;
    // otherwise the text's length.  Copies into the output file while open.
    virtual int consolePrintf(std::string_view text) = 0;
    // The plain write; copies into the output file while open.
    virtual int writeString(std::string_view text) = 0;
    // Opens (truncates) the output file; ignored while one is open.
    virtual void openOutputFile(const std::string& path) = 0;
    virtual void closeOutputFile() = 0;
    // Why the output file could not be opened or written since the last
    // call; empty when nothing failed (or the console keeps no file).
    virtual std::string takeOutputFileError() { return {}; }
    // Empties what the console shows (the compiler driver does so at its
    // first output); a console that only streams its text ignores it.
    virtual void clear() {}
};

}  // namespace qel
