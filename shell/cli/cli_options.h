// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qel's command line.  Every option is one entry of the option table, which
// drives the parser and the --help text alike; the manual page is checked
// against that text.

#include "core/settings_table.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qel {

enum class Strategy;  // engine/run_options.h

struct CliOptions {
    enum class Action { Window, Execute, Repl, Check, Grade, Help, Version };
    Action action = Action::Window;
    std::string file;       // --execute FILE; "-": the program is read from standard input
    std::string workspace;  // the workspace the window opens; may be empty
    // --eval TERM [FILE.lcp|FILE.lcl]...: the term and the files whose
    // definitions it sees (the standard library when there are none);
    // --repl [FILE.lcp|FILE.lcl]...: the files of the prompt's terms.
    std::optional<std::string> evalTerm;
    std::vector<std::string> definitionFiles;
    // Options of the window system, handed to the window as given.
    std::vector<std::string> windowArguments;
    // Setting overrides for this run, by value name of "Settings\\Interpreter".
    std::map<std::string, std::int32_t> overrides;
    // The step limit for this run, an unsigned 64-bit value.
    std::optional<std::uint64_t> maxSteps;
    bool quiet = false;
    bool decode = false;                     // add "Value: ..." after the run's text
    bool noOptimize = false;                 // passed to the compiler
    std::optional<std::string> libraryPath;  // passed to the compiler
    bool gnuMessages = false;                // the compiler's messages as FILE:LINE:COL: error: TEXT

    // --check FILE.lct...: the test files.  --grade TESTS.lct DIR...: the test
    // file (testFiles[0]) and the folders of the submissions.
    std::vector<std::string> testFiles;
    std::vector<std::string> submissionFolders;
    enum class Report { None, Junit, Tap };
    Report report = Report::None;
    std::string reportFile;                  // --report junit FILE
    std::optional<std::uint32_t> timeLimit;  // seconds of wall-clock time for each check
    std::optional<std::uint32_t> jobs;       // checks run at once; all cores when not given
    std::string gradeOutput = "grades";      // --grade writes OUTPUT.csv and OUTPUT.html
};

struct CliOption {
    enum class Kind {
        General,  // help, version: allowed anywhere
        Run,      // only together with --execute
        Window,   // handed to the window; not with --execute
        Check,    // only together with --check or --grade
    };
    const char* longName;   // "--max-steps", or the window system's "-platform"
    const char* shortName;  // "-h", or nullptr
    const char* valueName;  // "N" for an option with a value, nullptr for a flag
    Kind kind;
    const char* help;  // one line for --help
    // Applies the option; returns the reason when its value is unusable.
    std::string (*apply)(CliOptions& options, const CliOption& option, const std::string& value);
};

std::span<const CliOption> cliOptionTable();

struct CliParse {
    std::optional<CliOptions> options;
    std::string error;  // one-line reason when options is empty
};

CliParse parseCliOptions(const std::vector<std::string>& arguments);

// Stores the strategy as overrides of the settings that choose it.
void setStrategy(std::map<std::string, std::int32_t>& overrides, Strategy strategy);

// The --help text, made from the table.
std::string cliUsage();

// Exit statuses of qel.
inline constexpr int kRunFinished = 0;
inline constexpr int kNotRun = 1;  // not compiled, not loaded, or the window could not start
inline constexpr int kUsageError = 2;
inline constexpr int kRunBrokenOff = 3;          // step limit, stop (also SIGINT, SIGTERM or SIGHUP), budget, failure
inline constexpr int kOutputFileNotWritten = 4;  // finished, but the output file (or standard output) could not be written
// --check and --grade: a check did not pass.
inline constexpr int kChecksFailed = 5;

}  // namespace qel
