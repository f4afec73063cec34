// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/diagnostics.h"

namespace vrk {

// Turns errors, warnings and notes into flushed lines on the output stream. error() and warning()
// count a message, append it to the record if one is set, and write it through writeMessage() and
// messageLine(). Notes skip both the count and the record. An error can also end the compile, by
// an exception that the caller has to catch.
std::string messageLine(MessageForm form, const std::string& file, SourcePos pos, const char* kind,
                        const std::string& text) {
    const std::string line = std::to_string(pos.line);
    const std::string column = std::to_string(pos.column);
    if (form == MessageForm::Gnu)
        return file + ':' + line + ':' + column + ": " + kind + ": " + text;
    return '\'' + file + "' (" + line + ',' + column + "): " + kind + ": " + text;
}

void Diagnostics::writeMessage(const std::string& file, SourcePos pos, const char* kind, const std::string& text) {
    m_out << messageLine(m_form, file, pos, kind, text) << '\n';
    m_out.flush();
}

void Diagnostics::error(const std::string& file, SourcePos pos, const std::string& text) {
    ++m_errors;
    if (m_record)
        m_record->push_back({Message::Kind::Error, file, pos, text});
    writeMessage(file, pos, "error", text);
    // The twentieth error is counted, recorded and written before the throw, so errorCount() is 20
    // when the exception is caught.
    if (m_errors >= kMaxErrors) {
        note("too many errors, compilation stopped");
        throw TooManyErrors();
    }
}

void Diagnostics::warning(const std::string& file, SourcePos pos, const std::string& text) {
    // A hidden warning is not counted either, so the summary shows 0 warnings.
    if (!m_showWarnings)
        return;
    ++m_warnings;
    if (m_record)
        m_record->push_back({Message::Kind::Warning, file, pos, text});
    writeMessage(file, pos, "warning", text);
}

void Diagnostics::note(const std::string& text) {
    m_out << text << '\n';
    m_out.flush();
}

}  // namespace vrk
