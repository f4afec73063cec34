// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The results of qel --check for build servers: JUnit XML, a file of its own,
// and TAP, written line by line as the checks end.

#include "compiler/test_file.h"
#include "runs/checks/check_run.h"

#include <string>
#include <vector>

namespace qel {

struct CheckRecord {
    const vrk::CheckItem* check = nullptr;
    CheckResult result;
};

struct TestFileRecord {
    std::string name;
    bool compiled = false;
    std::vector<std::string> messages;  // the compiler's message lines
    std::vector<CheckRecord> checks;
};

// One test suite for each test file, one test case for each check; a file
// that does not compile is a suite with one test case in error.
std::string junitReport(const std::vector<TestFileRecord>& files);

class TapWriter {
public:
    std::string start() const { return "TAP version 13\n"; }
    std::string check(const TestFileRecord& file, const CheckRecord& record);
    std::string notCompiled(const TestFileRecord& file);
    // The plan, which comes last, and the summary as a comment.
    std::string end(std::size_t passed, std::size_t failed) const;

private:
    std::size_t m_count = 0;
};

// Text made safe for XML and HTML, also inside attributes in double quotes:
// the markup characters as entities, control characters and bytes that are
// no UTF-8 as U+FFFD.
std::string markupEscaped(std::string_view text);

}  // namespace qel
