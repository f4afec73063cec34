// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/grade_command.h"

#include "compiler/test_compile.h"
#include "core/file_access.h"
#include "core/file_kinds.h"
#include "shell/cli/check_pool.h"
#include "shell/cli/grade_table.h"
#include "shell/cli/run_settings.h"
#include "shell/cli/stop_signals.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

namespace qel {
namespace {

namespace fs = std::filesystem;

// A folder's own name: "class/alice/" is alice.
std::string folderName(const std::string& folder) {
    std::string path = folder;
    // Stops at one character so that "/" survives. No name is left after its slash, and the folder
    // is then returned as it was given.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string name = path.substr(file_kinds::nameStart(path));
    return name.empty() ? folder : name;
}

// Grades all submissions against one test file in stages that run() keeps in order: read the
// checks, compile them once for each folder, run what compiled, print and write the tables. The
// stages share m_table, whose rows keep the order of the folders on the command line, so a row
// index is also a folder index. Workers write to it without a lock because each job has a row or
// result of its own.
class GradeCommand {
public:
    explicit GradeCommand(const CliOptions& options)
        : m_options(options),
          m_settings(checkSettingsFor(options)),
          m_form(options.gnuMessages ? vrk::MessageForm::Gnu : vrk::MessageForm::Standard),
          m_workers(options.jobs.value_or(defaultWorkers())) {
        // Needs at least one test file; front() of an empty list is undefined.
        m_table.testsName = options.testFiles.front();
    }

    int run() {
        if (!readTests())
            return kNotRun;
        // One slot for each folder, sized beforehand, so that a worker fills compiles[i] and row i
        // while others fill theirs and nothing is moved in memory.
        std::vector<vrk::TestCompile> compiles(m_options.submissionFolders.size());
        runInOrder(
            compiles.size(), m_workers, [&](std::size_t i) { compiles[i] = compileFor(i); }, [](std::size_t) {});
        runChecks(compiles);
        std::size_t failed = 0;
        for (const SubmissionRow& row : m_table.rows) {
            std::printf("%s: %s\n", row.student.c_str(), rowSummary(row).c_str());
            for (const CheckResult& result : row.results)
                failed += result.passed ? 0 : 1;
        }
        std::fflush(stdout);
        // Tables that could not be written count for more than failed checks: the status is then
        // kNotRun, even if some checks failed.
        if (!writeTables())
            return kNotRun;
        return failed > 0 ? kChecksFailed : kRunFinished;
    }

private:
    // Reads the test file and frames its checks, which every submission
    // shares; a mistake in them is the test file's, not a student's.
    bool readTests() {
        const std::string& name = m_table.testsName;
        vrk::Diagnostics diagnostics(std::cerr, false, m_form);
        try {
            std::optional<std::string> text = vrk::readTestFile(name, diagnostics);
            if (!text)
                return false;
            // Kept for the whole command, since compileFor() hands the same text to each compile
            // instead of reading the file again.
            m_testsText = std::move(*text);
            const vrk::TestFile file = vrk::scanTestFile(m_testsText, name, diagnostics);
            // Syntax is the test file's own; what its names stand for may
            // come from each submission.
            vrk::parseTestFile(file, name, diagnostics);
            m_table.checks = file.checks;
        } catch (const vrk::TooManyErrors&) {
        }
        // Also covers the early end by TooManyErrors, whose handler is empty because the errors
        // are counted here.
        if (diagnostics.errorCount() > 0) {
            std::fprintf(stderr, "%s: the checks are not well formed; nothing was graded\n", name.c_str());
            return false;
        }
        addRows();
        return true;
    }

    // A row for each folder, named by the folder's own name unless another
    // folder has it too.
    void addRows() {
        for (const std::string& folder : m_options.submissionFolders)
            m_table.rows.push_back({folderName(folder), folder, false, {}, {}});
        // All names are counted before any is changed, so that every folder of a clash is renamed
        // and not just the later ones. "a/bob" and "b/bob" both appear under their full paths,
        // while "a/amy" stays "amy".
        std::map<std::string, int> uses;
        for (const SubmissionRow& row : m_table.rows)
            ++uses[row.student];
        for (SubmissionRow& row : m_table.rows)
            if (uses[row.student] > 1)
                row.student = row.folder;
    }

    vrk::TestCompile compileFor(std::size_t i) {
        SubmissionRow& row = m_table.rows[i];
        std::error_code ec;
        // With an error code is_directory() returns false instead of throwing. The row then keeps
        // compiled as false, so runChecks() never looks into the empty result returned here.
        if (!fs::is_directory(row.folder, ec)) {
            row.messages.push_back("no such folder: " + row.folder);
            return {};
        }
        const std::string& tests = m_table.testsName;
        // The shared tests are compiled as if they lay in the submission's folder: "t/week1.lct"
        // for "class/alice" is placed at "class/alice/week1.lct". Nothing is written there by this
        // function.
        const std::string placedAt = (fs::path(row.folder) / tests.substr(file_kinds::nameStart(tests))).string();
        std::vector<vrk::Message> messages;
        // Takes the printed form of the messages, which is dropped; the row gets its lines from
        // the recorded messages. Each compile has its own stream, as several run at once.
        std::ostringstream transcript;
        vrk::Diagnostics diagnostics(transcript, false, m_form);
        diagnostics.recordInto(&messages);
        vrk::TestCompile compile =
            vrk::compileTestFile({tests, placedAt, m_testsText}, compileOptionsFor(placedAt, m_options),
                                 compilerStandardDirs(), diagnostics);
        // True even if single checks have errors; those are sorted out later by compileFailure().
        row.compiled = compile.definitionsCompiled;
        if (!row.compiled)
            row.messages = vrk::errorLines(messages, m_form);
        return compile;
    }

    // A check that does not compile with this submission (it uses a
    // definition the submission lacks, say) fails alone.
    std::optional<std::string> compileFailure(const vrk::TestCompile& compile, std::size_t check) const {
        // The list of compiled checks can be shorter than that of the test file, so the index is
        // tested before it is used.
        if (check >= compile.checks.size())
            return "the check was not compiled: the compile stopped at its limit of errors";
        if (const std::optional<vrk::Message>& error = compile.checks[check].error)
            return "the check does not compile: " + vrk::errorLines({*error}, m_form).front();
        return std::nullopt;
    }

    void runChecks(const std::vector<vrk::TestCompile>& compiles) {
        struct Job {
            std::size_t row;
            std::size_t check;
        };
        std::vector<Job> jobs;
        for (std::size_t r = 0; r < m_table.rows.size(); ++r) {
            SubmissionRow& row = m_table.rows[r];
            // Gives every row a result for each check, compiled or not, and fixes the size before
            // workers write into it.
            row.results.resize(m_table.checks.size());
            if (!row.compiled) {
                for (CheckResult& result : row.results)
                    result.detail = "the submission does not compile: " +
                                    (row.messages.empty() ? std::string("no message") : row.messages.front());
                continue;
            }
            for (std::size_t c = 0; c < m_table.checks.size(); ++c) {
                // A check with a failure gets its reason here and makes no job. With two rows of
                // three checks, where the second check of row 0 fails to compile, the jobs are
                // {0,0}, {0,2}, {1,0}, {1,1} and {1,2}.
                if (std::optional<std::string> failure = compileFailure(compiles[r], c))
                    row.results[c].detail = std::move(*failure);
                else
                    jobs.push_back({r, c});
            }
        }
        // Here i counts jobs, not checks; the job leads to the row's own compile and to the check
        // within it.
        auto checkOf = [&](std::size_t i) -> const vrk::CheckItem& {
            return compiles[jobs[i].row].file.checks[jobs[i].check];
        };
        runInOrder(
            jobs.size(), m_workers,
            [&](std::size_t i) {
                m_table.rows[jobs[i].row].results[jobs[i].check] =
                    runCheck(checkOf(i), compiles[jobs[i].row].checks[jobs[i].check], m_settings,
                             checkProgramName(m_table.testsName, checkOf(i)));
            },
            [](std::size_t) {},
            {[&](std::size_t i) { return checkMemory(checkOf(i), m_settings); }, m_settings.memoryBytes});
    }

    // Into OUTPUT.csv and OUTPUT.html, making the folder they go in when it
    // is not there yet.
    bool writeTables() const {
        const std::string base = m_options.gradeOutput;
        std::error_code ec;
        // An error in making the folder is not examined here, because replaceFile() below then
        // fails and reports it. The default "grades" has no parent folder and skips this.
        if (const fs::path folder = fs::path(base).parent_path(); !folder.empty())
            fs::create_directories(folder, ec);
        // Both texts are made before the first file is replaced. If the second cannot be written,
        // the new CSV file stays.
        for (const auto& [name, text] :
             {std::pair{base + ".csv", csvTable(m_table)}, std::pair{base + ".html", htmlTable(m_table)}}) {
            if (const int error = files::replaceFile(name, text); error != 0) {
                std::fprintf(stderr, "qel: cannot write %s: %s\n", name.c_str(), std::strerror(error));
                return false;
            }
        }
        std::printf("Wrote %s.csv and %s.html\n", base.c_str(), base.c_str());
        return true;
    }

    // A reference, so the options must outlive the command object.
    const CliOptions& m_options;
    const CheckSettings m_settings;
    const vrk::MessageForm m_form;
    const unsigned m_workers;
    std::string m_testsText;
    GradeTable m_table;
};

}  // namespace

int runGradeCommand(const CliOptions& options) {
    // A stop signal ends the checks at once, with their temporary folders.
    StopSignals signals;
    // Set before the command starts and left on, so that it holds during the compiles as well as
    // the checks.
    signals.setEndsAtOnce(true);
    return GradeCommand(options).run();
}

}  // namespace qel
