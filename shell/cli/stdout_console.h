// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard output standing in for the workspace's console, with the run's
// output file.  A standard output that cannot be written (a pipe whose
// reader has gone, a full disk) does not end the run: what follows still
// reaches the output file (see standard_output.h).

#include "console/output_file.h"
#include "engine/run_host.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qel {

class StdoutConsole final : public RunConsole {
public:
    // `quiet`: standard output gets only the lines that show terms (the
    // result, its retranslation, a debug trace) and the statistics line,
    // which begins with `programName` and " - "; notes about the run's end go
    // to standard error and everything else is left out.  The output file
    // always gets the whole text.
    StdoutConsole(bool quiet, std::string programName);

    int consolePrintf(std::string_view text) override;
    int writeString(std::string_view text) override;
    void openOutputFile(const std::string& path) override;
    void closeOutputFile() override;
    std::string takeOutputFileError() override;

    // Ends a last line that has no line feed yet (quiet mode holds it).
    void finish();
    // Whether the output file could not be opened or written (the run said
    // so on the console).
    bool outputFileFailed();

private:
    void write(std::string_view text, bool showsTerm);
    void writeQuiet(std::string_view text, bool showsTerm);
    void emitLine(const std::string& line, bool showsTerm);
    void toStdout(std::string_view text);

    const bool m_quiet;
    const std::string m_statisticsStart;
    std::mutex m_lock;
    OutputFile m_file;
    bool m_outputFileFailed = false;
    std::string m_line;  // quiet mode: the line being written
    bool m_lineShowsTerm = false;
};

}  // namespace qel
