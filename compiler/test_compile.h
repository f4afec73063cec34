// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compiles a test file (see test_file.h) in memory: its includes and defines
// once, then the term of every check, and the expected term of a check with
// "=", each as the program of a compile of its own that sees the test file's
// definitions.  A program file (".lcp") that the test file includes counts
// for its definitions; its program is left out.  Every message names the
// test file as the caller names it, at the line and column where the text
// stands in it.

#include "compiler/check.h"
#include "compiler/test_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vrk {

struct TestSource {
    std::string name;  // how messages name the test file
    // Where the test file counts as lying when its includes are looked for:
    // beside `name` when empty (a submission's folder when grading).
    std::string placedAt;
    std::optional<std::string> text;  // nullopt: read the file `name`
};

struct CompiledCheck {
    std::string term;      // the compiled program of the check's term
    std::string expected;  // for "=": that of the expected term
    // The check's first error; a check with one has no programs.
    std::optional<Message> error;
};

struct TestCompile {
    bool compiled = false;  // without errors: every check has its programs
    // The includes and defines compiled, whatever the checks did.
    bool definitionsCompiled = false;
    TestFile file;
    // In the order of file.checks, when the definitions compiled; a compile
    // that stopped at the error limit has none for the checks after it.
    std::vector<CompiledCheck> checks;
};

// Test files larger than this are refused before they are read.
inline constexpr std::size_t kMaxTestFileBytes = std::size_t(4) << 20;

// The test file's text; nothing when it cannot be read, which is reported.
std::optional<std::string> readTestFile(const std::string& name, Diagnostics& diagnostics);

// The errors among `messages`, as lines of `form`.
std::vector<std::string> errorLines(const std::vector<Message>& messages, MessageForm form);

// Reports the syntax errors of the test file's definitions and checks, as
// its compile would, without reading what it includes or what its names
// stand for.  True when there are none.
bool parseTestFile(const TestFile& file, const std::string& name, Diagnostics& diagnostics);

// Reports every error and warning to `diagnostics`, in reading order; a
// compile stops at the error limit.
TestCompile compileTestFile(const TestSource& source, const Options& options,
                            const std::vector<std::filesystem::path>& standardDirs, Diagnostics& diagnostics);

}  // namespace vrk
