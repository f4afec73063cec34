// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copy of a console's text into the run's output file.  A file that cannot
// be opened or written is no error of the console: the text still goes to the
// console, and the first failure's reason waits until the writer asks for it.
// The copy goes to a new file that replaces the old one only when it is
// closed with every byte written, so a full disk keeps the last complete
// output and a link at the path is replaced, not written through.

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
    // Writes go straight to the file (unbuffered); `flush` is kept for
    // callers that ask for the text to be there at once.
    void write(std::string_view text, bool flush = false);
    // Puts the new file in place when every write succeeded; otherwise the
    // old file stays and the new one is removed.
    void close();
    bool isOpen() const { return m_open; }
    // The new file being written, while one is (empty otherwise).
    std::string temporaryPath() const;
    // Why the file could not be opened or written since the last call; empty
    // when nothing failed.
    std::string takeError();

private:
    void failed(int error);

    std::unique_ptr<files::ReplacementFile> m_file;
    bool m_open = false;
    bool m_failed = false;  // reported once per open
    std::string m_error;
};

}  // namespace qel
