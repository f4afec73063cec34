// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copy of a console's text into the run's output file.  A file that cannot
// be opened or written is no error of the console: the text still goes to the
// console, and the first failure's reason waits until the writer asks for it.
// The copy goes to a new file that replaces the old one only when it is
// closed with every byte written, so a full disk keeps the last complete
// output and a link at the path is replaced, not written through.  Until then
// nothing but the new file's own name shows that it is being written: the
// text goes to it in large pieces.

#include "core/file_access.h"

#include <memory>
#include <string>
#include <string_view>

namespace qel {

class OutputFile {
public:
    // Starts the new file; ignored while one is open (also one that failed
    // to open: it waits for close as usual).
    void open(const std::string& path);
    void write(std::string_view text);
    // Puts the new file in place when every write succeeded; otherwise the
    // old file stays and the new one is removed.
    void close();
    bool isOpen() const { return m_open; }
    // The path given to open; empty before the first open.
    const std::string& path() const { return m_path; }
    // Why the file could not be opened or written since the last call; empty
    // when nothing failed.
    std::string takeError();

private:
    void failed(int error);
    void writePending();

    std::unique_ptr<files::ReplacementFile> m_file;
    std::string m_path;
    std::string m_pending;  // written when it reaches kPieceBytes, and at close
    bool m_open = false;
    bool m_failed = false;  // reported once per open
    std::string m_error;
};

}  // namespace qel
