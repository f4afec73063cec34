#pragma once
// The copy of a console's text into the run's output file.  A file that cannot
// be opened or written is no error of the console: the text still goes to the
// console, and the first failure's reason waits until the writer asks for it.

#include <fstream>
#include <string>
#include <string_view>

namespace qel {

class OutputFile {
public:
    // Truncates or creates the file; ignored while one is open (also one that
    // failed to open: it waits for close as usual).
    void open(const std::string& path);
    // With `flush`, the text reaches the file at once.
    void write(std::string_view text, bool flush = false);
    void close();
    bool isOpen() const { return open_; }
    // Why the file could not be opened or written since the last call; empty
    // when nothing failed.
    std::string takeError();

private:
    void failed();

    std::ofstream stream_;
    bool open_ = false;
    bool failed_ = false;  // reported once per open
    std::string error_;
};

}  // namespace qel
