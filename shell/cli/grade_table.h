// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table of a class's results: one row for each submission, one column
// for each check, as CSV (cells PASS and FAIL, then the number passed and
// the compiler's first message for a submission that does not compile) and
// as an HTML page whose failures link to what their runs wrote.

#include "compiler/test_file.h"
#include "runs/checks/check_run.h"

#include <string>
#include <vector>

namespace qel {

struct SubmissionRow {
    std::string student;  // the folder's name
    std::string folder;   // as given
    bool compiled = false;
    std::vector<std::string> messages;  // the compiler's errors, when it does not compile
    std::vector<CheckResult> results;   // one for each check
};

struct GradeTable {
    std::string testsName;
    std::vector<vrk::CheckItem> checks;
    std::vector<SubmissionRow> rows;
};

std::string csvTable(const GradeTable& table);
std::string htmlTable(const GradeTable& table);

// "3 passed, 1 failed", and for a submission that does not compile, why.
std::string rowSummary(const SubmissionRow& row);

}  // namespace qel
