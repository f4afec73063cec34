// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compiler messages.  Every message is one line of the form
//   'FILE' (LINE,COL): error: TEXT
// or, on request, of the form that editors and build tools read,
//   FILE:LINE:COL: error: TEXT
// so that the environment's console can jump to the position on a double-click.
// Messages are written as they arise and flushed at once, so that a console that
// reads the compiler's output through a pipe shows them while the compile runs.

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vrk {

struct SourcePos {
    int line = 1;    // from 1
    int column = 1;  // from 1, in bytes
};

// How a message line is written: the quoted form above, or the GNU form.
enum class MessageForm { Standard, Gnu };

// One message as a line of `form`, without the line end; `kind` is "error"
// or "warning".
std::string messageLine(MessageForm form, const std::string& file, SourcePos pos, const char* kind,
                        const std::string& text);

// A message as data, for callers that show messages themselves.
struct Message {
    enum class Kind { Error, Warning } kind = Kind::Error;
    std::string file;
    SourcePos pos;
    std::string text;
};

// Thrown when the error limit is reached; the compile stops there.
class TooManyErrors final : public std::runtime_error {
public:
    TooManyErrors() : std::runtime_error("too many errors") {}
};

class Diagnostics {
public:
    static constexpr int kMaxErrors = 20;

    Diagnostics(std::ostream& out, bool showWarnings, MessageForm form = MessageForm::Standard)
        : m_out(out), m_showWarnings(showWarnings), m_form(form) {}

    // Reports an error; throws TooManyErrors once kMaxErrors have been reported.
    void error(const std::string& file, SourcePos pos, const std::string& text);
    void warning(const std::string& file, SourcePos pos, const std::string& text);
    // A line without a position (progress, notes, summary).
    void note(const std::string& text);

    // Every error and warning reported from now on is also appended to `messages`.
    void recordInto(std::vector<Message>* messages) { m_record = messages; }

    int errorCount() const { return m_errors; }
    int warningCount() const { return m_warnings; }
    std::ostream& out() { return m_out; }

private:
    void writeMessage(const std::string& file, SourcePos pos, const char* kind, const std::string& text);

    std::ostream& m_out;
    bool m_showWarnings;
    MessageForm m_form;
    int m_errors = 0;
    int m_warnings = 0;
    std::vector<Message>* m_record = nullptr;
};

}  // namespace vrk
