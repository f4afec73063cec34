// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/check_reports.h"

#include "core/utf8.h"
#include "runs/checks/check_lines.h"

#include <cstdio>

namespace qel {
namespace {

// Builds the two report formats from the records of the test files. The JUnit report is put
// together in one go from finished records, with one suite text for each file inside totals
// counted over all files. TAP text comes in pieces from a TapWriter, whose running count numbers
// the results and ends up in the plan. Text from tests and messages passes through markupEscaped
// for XML, while TAP descriptions get backslash escapes.
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value < 0 ? 0.0 : value);
    return text;
}

// A test case's name: where the check stands and what it asks.
std::string caseName(const CheckRecord& record) {
    return "line " + std::to_string(record.check->pos.line) + ": " + record.check->text;
}

// Begins with a space so that calls can be chained straight after a tag's name. The value is
// escaped here, so callers pass it raw; escaping it before would show entities in the report.
std::string attribute(const char* name, std::string_view value) {
    return std::string(" ") + name + "=\"" + markupEscaped(value) + "\"";
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The test cases are gathered before the opening tag is written, because that tag holds their
// failure count and total time. A file that did not compile returns early with a single case named
// "compile" and never looks at its checks.
std::string suite(const TestFileRecord& file) {
    const std::string classname = testFileStem(file.name);
    if (!file.compiled) {
        // The error's message attribute takes the first line alone, and the element's body holds
        // them all. The fallback is needed because front() may not be called on an empty vector.
        const std::string first = file.messages.empty() ? "does not compile" : file.messages.front();
        return "  <testsuite" + attribute("name", file.name) +
               " tests=\"1\" failures=\"0\" errors=\"1\" skipped=\"0\" time=\"0.000\">\n" + "    <testcase" +
               attribute("classname", classname) + attribute("name", "compile") + attribute("file", file.name) +
               " time=\"0.000\">\n      <error" + attribute("message", first) + attribute("type", "compile") + ">" +
               markupEscaped(joinedLines(file.messages)) + "</error>\n    </testcase>\n  </testsuite>\n";
    }
    std::size_t failures = 0;
    double time = 0;
    std::string cases;
    for (const CheckRecord& record : file.checks) {
        time += record.result.seconds;
        cases += "    <testcase" + attribute("classname", classname) + attribute("name", caseName(record)) +
                 attribute("file", file.name) + " line=\"" + std::to_string(record.check->pos.line) + "\" time=\"" +
                 seconds(record.result.seconds) + "\"";
        if (record.result.passed) {
            cases += "/>\n";
            continue;
        }
        ++failures;
        cases += ">\n      <failure" + attribute("message", record.result.detail) + attribute("type", "check") + ">" +
                 markupEscaped(checkLine(*record.check, record.result) + "\n" + joinedLines(record.result.transcript)) +
                 "</failure>\n    </testcase>\n";
    }
    return "  <testsuite" + attribute("name", file.name) + " tests=\"" + std::to_string(file.checks.size()) +
           "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" skipped=\"0\" time=\"" + seconds(time) +
           "\">\n" + cases + "  </testsuite>\n";
}

// A TAP description may not hold "#", which would begin a directive.
std::string tapDescription(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // The backslash is escaped too, so that one already in the text cannot be read as the
        // escape of what follows: "a\#b" becomes "a\\\#b".
        if (c == '#' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string tapComment(std::string_view text) { return "# " + std::string(text) + "\n"; }

}  // namespace

std::string markupEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const int length = utf8::sequenceAt(text, i, code);
        // A length of 0 means no valid sequence starts here. One byte is then skipped, which keeps
        // the loop moving and lets decoding resume at the next byte. Newline and tab stay as they
        // are; a carriage return is replaced like the other control characters.
        if (length == 0 || (code < 0x20 && code != '\n' && code != '\t') || code == 0x7F) {
            out += "\xEF\xBF\xBD";
            i += length == 0 ? 1 : static_cast<std::size_t>(length);
            continue;
        }
        switch (code) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.append(text.substr(i, static_cast<std::size_t>(length)));
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string junitReport(const std::vector<TestFileRecord>& files) {
    std::size_t tests = 0, failures = 0, errors = 0;
    double time = 0;
    std::string suites;
    for (const TestFileRecord& file : files) {
        suites += suite(file);
        // Counts such a file as one test and one error, as its suite does, so the totals agree
        // with the suites. A file with three checks, one of them failed, and a file that does not
        // compile give tests 4, failures 1, errors 1.
        if (!file.compiled) {
            ++tests;
            ++errors;
            continue;
        }
        for (const CheckRecord& record : file.checks) {
            ++tests;
            failures += record.result.passed ? 0 : 1;
            time += record.result.seconds;
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"qel --check\" tests=\"" +
           std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
           std::to_string(errors) + "\" time=\"" + seconds(time) + "\">\n" + suites + "</testsuites>\n";
}

std::string TapWriter::check(const TestFileRecord& file, const CheckRecord& record) {
    // The count goes up before it is used, so numbering starts at 1. It runs on across files and
    // is shared with notCompiled, because the plan has to cover both kinds of result.
    std::string text = (record.result.passed ? "ok " : "not ok ") + std::to_string(++m_count) + " - " +
                       tapDescription(file.name + " " + caseName(record)) + "\n";
    if (!record.result.passed)
        text += tapComment(record.result.detail);
    return text;
}

std::string TapWriter::notCompiled(const TestFileRecord& file) {
    std::string text =
        "not ok " + std::to_string(++m_count) + " - " + tapDescription(file.name) + " does not compile\n";
    for (const std::string& message : file.messages)
        text += tapComment(message);
    return text;
}

// Call it after the last result, since the plan is taken from the count so far: three results give
// "1..3", none gives "1..0".
std::string TapWriter::end(std::size_t passed, std::size_t failed) const {
    return "1.." + std::to_string(m_count) + "\n" + tapComment(summaryLine(passed, failed));
}

}  // namespace qel
