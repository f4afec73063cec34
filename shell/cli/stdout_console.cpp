// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/stdout_console.h"

#include "shell/cli/standard_output.h"

#include "console/console_text.h"
#include "engine/interpreter.h"
#include "engine/printing.h"
#include "engine/retranslation.h"

#include <cstdio>
#include <cstring>

namespace qel {

// Sends a run's console text to its output file and to standard output. Both entry points,
// consolePrintf and writeString, meet in write(), which gives the file everything; quiet mode then
// gathers whole lines and sorts them by whether they show a term. One mutex guards the file and
// the held line, and the private functions below write() count on it being held.
StdoutConsole::StdoutConsole(bool quiet, std::string programName)
    : m_quiet(quiet), m_statisticsStart(std::move(programName) + " - ") {}

int StdoutConsole::consolePrintf(std::string_view text) {
    // Text this long is refused whole: neither the file nor standard output gets any of it.
    if (text.size() >= ConsoleText::kMinimumCapacity)
        return -1;
    write(text, false);
    return int(text.size());
}

int StdoutConsole::writeString(std::string_view text) {
    write(text, true);
    return 0;
}

void StdoutConsole::openOutputFile(const std::string& path) {
    std::lock_guard lock(m_lock);
    m_file.open(path);
}

void StdoutConsole::closeOutputFile() {
    std::lock_guard lock(m_lock);
    m_file.close();
}

std::string StdoutConsole::takeOutputFileError() {
    std::lock_guard lock(m_lock);
    std::string error = m_file.takeError();
    // Stays true once set, so outputFileFailed() can still tell after the error has been taken.
    m_outputFileFailed = m_outputFileFailed || !error.empty();
    return error;
}

bool StdoutConsole::outputFileFailed() {
    std::lock_guard lock(m_lock);
    return m_outputFileFailed;
}

// Without quiet mode m_line is always empty and this does nothing.
void StdoutConsole::finish() {
    std::lock_guard lock(m_lock);
    if (!m_line.empty())
        emitLine(m_line, m_lineShowsTerm);
    m_line.clear();
}

void StdoutConsole::write(std::string_view text, bool showsTerm) {
    std::lock_guard lock(m_lock);
    m_file.write(text);
    if (m_quiet)
        writeQuiet(text, showsTerm);
    else
        toStdout(text);
}

void StdoutConsole::writeQuiet(std::string_view text, bool showsTerm) {
    // A term that renders as nothing (a name shown without its "_..." part)
    // still makes its line a result line.
    if (text.empty() && showsTerm)
        m_lineShowsTerm = true;
    // For "a\nb" the first pass emits "a\n"; "b" waits in m_line for a later write or finish().
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t take = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view piece = text.substr(0, take);
        m_line.append(piece);
        // A lone line feed does not count as a term, so it cannot turn a note into a result line.
        m_lineShowsTerm |= showsTerm && piece != "\n";
        text.remove_prefix(take);
        if (end != std::string_view::npos) {
            emitLine(m_line, m_lineShowsTerm);
            m_line.clear();
            m_lineShowsTerm = false;
        }
    }
}

void StdoutConsole::emitLine(const std::string& line, bool showsTerm) {
    // The order matters: a line that shows a term goes to standard output even if it reads like
    // one of the notes below.
    if (showsTerm || line.starts_with(m_statisticsStart)) {
        toStdout(line);
    } else if (line.starts_with("Maximum objects reached") || line == CInterpreter::kTooDeepMessage ||
               line == engine::kTooLargeNote || line.starts_with(engine::kCutShortNoteStart) ||
               line.starts_with("Can't write the output file")) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

void StdoutConsole::toStdout(std::string_view text) { writeStandardOutput(text); }

}  // namespace qel
