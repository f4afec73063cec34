// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/check_command.h"

#include "compiler/test_compile.h"
#include "core/file_access.h"
#include "runs/checks/check_lines.h"
#include "shell/cli/check_pool.h"
#include "shell/cli/check_reports.h"
#include "shell/cli/run_settings.h"
#include "shell/cli/standard_output.h"
#include "shell/cli/stop_signals.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace qel {
namespace {

// Compiles the named test files, runs the checks of those that compiled, prints the results and
// works out the exit status. Compiling is finished for all files before the first check starts.
// Each result passes through report, which counts it, prints it and stores it with its file, where
// the JUnit report later finds it. The lists of compiles and of file records grow in step, so one
// index names the same file in both.
void out(const std::string& text) { writeStandardOutput(text); }

// Indices into m_compiles and m_files, and into that file's checks.
struct CheckJob {
    std::size_t file;
    std::size_t check;
};

class CheckCommand {
public:
    explicit CheckCommand(const CliOptions& options)
        : m_options(options),
          m_settings(checkSettingsFor(options)),
          m_form(options.gnuMessages ? vrk::MessageForm::Gnu : vrk::MessageForm::Standard),
          m_tap(options.report == CliOptions::Report::Tap) {}

    int run() {
        for (const std::string& name : m_options.testFiles)
            compile(name);
        if (m_tap)
            out(m_writer.start());
        runChecks();
        out(m_tap ? m_writer.end(m_passed, m_failed) : summaryLine(m_passed, m_failed) + "\n");
        // Stays true when no JUnit file was asked for, so only a failed write counts against the
        // run.
        bool reported = true;
        if (m_options.report == CliOptions::Report::Junit)
            reported = writeJunit();
        // Outranks failed checks: one file that does not compile and three failed checks give
        // kNotRun, not kChecksFailed.
        if (m_notCompiled > 0 || !reported)
            return kNotRun;
        return m_failed > 0 ? kChecksFailed : kRunFinished;
    }

private:
    // Adds an entry to m_compiles and to m_files even when compiling fails, which keeps their
    // indices aligned.
    void compile(const std::string& name) {
        std::vector<vrk::Message> messages;
        const vrk::Options options = compileOptionsFor(name, m_options);
        vrk::Diagnostics diagnostics(std::cerr, options.warnings, m_form);
        // The record below takes its error lines from this list, which is declared before the
        // diagnostics and so outlives them.
        diagnostics.recordInto(&messages);
        m_compiles.push_back(
            vrk::compileTestFile({name, {}, std::nullopt}, options, compilerStandardDirs(), diagnostics));
        TestFileRecord record{name, m_compiles.back().compiled, vrk::errorLines(messages, m_form), {}};
        if (!record.compiled) {
            ++m_notCompiled;
            std::cerr << name << ": " << record.messages.size() << (record.messages.size() == 1 ? " error" : " errors")
                      << "; no check was run" << std::endl;
        }
        m_files.push_back(std::move(record));
    }

    void runChecks() {
        std::vector<CheckJob> jobs;
        // Files that did not compile add no jobs: with 2 checks, a failed file and 1 check, the
        // jobs are {0,0}, {0,1} and {2,0}.
        for (std::size_t f = 0; f < m_compiles.size(); ++f)
            for (std::size_t c = 0; m_compiles[f].compiled && c < m_compiles[f].checks.size(); ++c)
                jobs.push_back({f, c});
        // Sized in advance, so each check fills its own slot and the vector never moves while
        // checks run.
        std::vector<CheckResult> results(jobs.size());
        auto checkOf = [&](std::size_t i) -> const vrk::CheckItem& {
            return m_compiles[jobs[i].file].file.checks[jobs[i].check];
        };
        // The first function runs a check, the second reports it. The second moves the result out
        // and changes counters without a lock, so it relies on being called after the first for
        // the same index, one call at a time and in rising order.
        runInOrder(
            jobs.size(), m_options.jobs.value_or(defaultWorkers()),
            [&](std::size_t i) {
                results[i] = runCheck(checkOf(i), m_compiles[jobs[i].file].checks[jobs[i].check], m_settings,
                                      checkProgramName(m_files[jobs[i].file].name, checkOf(i)));
            },
            [&](std::size_t i) {
                announceFilesUpTo(jobs[i].file);
                report(jobs[i].file, CheckRecord{&checkOf(i), std::move(results[i])});
            },
            {[&](std::size_t i) { return checkMemory(checkOf(i), m_settings); }, m_settings.memoryBytes});
        // Files after the last job, such as a final one that does not compile, still get their
        // line.
        announceFilesUpTo(m_files.size());
    }

    // Each file's heading (with several files), or the note that it does not
    // compile, before its first check's line.
    void announceFilesUpTo(std::size_t last) {
        // m_announced keeps its place between calls, so each file is announced once. Job {2,0}
        // after {0,1} first brings the note on file 1, then the heading of file 2.
        for (; m_announced < m_files.size() && m_announced <= last; ++m_announced) {
            const TestFileRecord& file = m_files[m_announced];
            if (m_tap && !file.compiled)
                out(m_writer.notCompiled(file));
            else if (!m_tap && !file.compiled)
                out(notCompiledLine(file.name) + "\n");
            else if (!m_tap && m_files.size() > 1)
                out(testFileHeading(file.name) + "\n");
        }
    }

    void report(std::size_t file, CheckRecord record) {
        (record.result.passed ? m_passed : m_failed) += 1;
        out(m_tap ? m_writer.check(m_files[file], record) : checkLine(*record.check, record.result) + "\n");
        // Last, because the move empties the record that the line above still reads. Its check
        // pointer leads into m_compiles, which must not change any more.
        m_files[file].checks.push_back(std::move(record));
    }

    bool writeJunit() const {
        // The result is 0 on success and otherwise an error number that strerror can put into
        // words.
        const int error = files::replaceFile(m_options.reportFile, junitReport(m_files));
        if (error == 0)
            return true;
        std::fprintf(stderr, "qel: cannot write the report %s: %s\n", m_options.reportFile.c_str(),
                     std::strerror(error));
        return false;
    }

    // Held by reference, so the options must outlive the command; runCheckCommand uses it only
    // within one expression.
    const CliOptions& m_options;
    const CheckSettings m_settings;
    const vrk::MessageForm m_form;
    const bool m_tap;
    std::vector<vrk::TestCompile> m_compiles;
    std::vector<TestFileRecord> m_files;
    TapWriter m_writer;
    std::size_t m_announced = 0;
    std::size_t m_passed = 0;
    std::size_t m_failed = 0;
    std::size_t m_notCompiled = 0;
};

}  // namespace

int runCheckCommand(const CliOptions& options) {
    // A stop signal ends the checks at once, with their temporary folders.
    StopSignals signals;
    signals.setEndsAtOnce(true);
    // Results that could not be written are a report that could not be.
    return statusAfterStandardOutput(CheckCommand(options).run(), kNotRun);
}

}  // namespace qel
