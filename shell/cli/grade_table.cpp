// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/grade_table.h"

#include "runs/checks/check_lines.h"
#include "shell/cli/check_reports.h"

#include <algorithm>

namespace qel {
namespace {

// A field holding a comma, a double quote or a line break is put in quotes and its own quotes are
// doubled, so that it stays one cell: a,"b" becomes "a,""b""". Other text goes out unchanged.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The text can hold commas and quotes, so the caller passes the result through csvField.
std::string columnName(const vrk::CheckItem& check) {
    return "line " + std::to_string(check.pos.line) + ": " + check.text;
}

// Both tables, the summary line and the choice of rows that get failure details take their count
// from here, so they agree.
std::size_t passedIn(const SubmissionRow& row) {
    return static_cast<std::size_t>(
        std::count_if(row.results.begin(), row.results.end(), [](const CheckResult& r) { return r.passed; }));
}

// Empty for a submission that compiled. One that did not compile gets a fixed text when the
// compiler left no message, so front() is never called on an empty list.
std::string firstMessage(const SubmissionRow& row) {
    if (row.compiled)
        return {};
    return row.messages.empty() ? "does not compile" : row.messages.front();
}

// Anchors by number: a folder's name may hold anything.
std::string rowAnchor(std::size_t row) {
    // Numbers start at 1: row 0 gives "s1", and its third check (index 2) gives "s1-c3" in
    // cellAnchor. bodyRow links to these names and failures defines them, so both must build them
    // here.
    std::string anchor = "s";
    anchor += std::to_string(row + 1);
    return anchor;
}
std::string cellAnchor(std::size_t row, std::size_t check) { return rowAnchor(row) + "-c" + std::to_string(check + 1); }

constexpr const char* kStyle =
    "body{font-family:sans-serif}table{border-collapse:collapse}th,td{border:1px solid #999;padding:2px "
    "6px;text-align:left;vertical-align:top}th code{font-weight:normal}.pass{background:#d8f0d8}"
    ".fail{background:#f6d0d0}pre{background:#f4f4f4;padding:4px;white-space:pre-wrap}";

std::string headerRow(const GradeTable& table) {
    std::string html = "<tr><th>Student</th>";
    for (const vrk::CheckItem& check : table.checks)
        html +=
            "<th>line " + std::to_string(check.pos.line) + "<br><code>" + markupEscaped(check.text) + "</code></th>";
    return html + "<th>Passed</th><th>Note</th></tr>\n";
}

std::string bodyRow(const GradeTable& table, std::size_t r) {
    const SubmissionRow& row = table.rows[r];
    std::string html = "<tr><td>" + markupEscaped(row.student) + "</td>";
    for (std::size_t c = 0; c < row.results.size(); ++c) {
        if (row.results[c].passed) {
            html += "<td class=\"pass\">PASS</td>";
            continue;
        }
        // A submission that did not compile has one entry in the details and none for each check,
        // so all its FAIL cells lead to the heading of that entry.
        const std::string target = row.compiled ? cellAnchor(r, c) : rowAnchor(r);
        html += "<td class=\"fail\"><a href=\"#" + target + "\">FAIL</a></td>";
    }
    return html + "<td>" + std::to_string(passedIn(row)) + " of " + std::to_string(row.results.size()) + "</td><td>" +
           markupEscaped(firstMessage(row)) + "</td></tr>\n";
}

// The details below the table for one submission, or an empty string when it passed everything;
// htmlTable relies on that to leave the section out.
std::string failures(const GradeTable& table, std::size_t r) {
    const SubmissionRow& row = table.rows[r];
    if (passedIn(row) == row.results.size())
        return {};
    std::string html = "<h3 id=\"" + rowAnchor(r) + "\">" + markupEscaped(row.student);
    // The folder as given is added only when it says more than the student's name, which helps
    // tell apart equal names from different places.
    if (row.folder != row.student)
        html += " <small>(" + markupEscaped(row.folder) + ")</small>";
    html += "</h3>\n";
    // Returning here leaves out the anchors of the single checks, which matches the link target
    // bodyRow chooses for such a row.
    if (!row.compiled) {
        std::string messages;
        for (const std::string& message : row.messages)
            messages += message + "\n";
        return html + "<p>The submission does not compile; no check was run.</p>\n<pre>" + markupEscaped(messages) +
               "</pre>\n";
    }
    // Results and checks are paired by index, so a row must not hold more results than the table
    // has checks.
    for (std::size_t c = 0; c < row.results.size(); ++c) {
        const CheckResult& result = row.results[c];
        if (result.passed)
            continue;
        std::string transcript;
        for (const std::string& line : result.transcript)
            transcript += line + "\n";
        html +=
            "<div id=\"" + cellAnchor(r, c) + "\"><p>" + markupEscaped(checkLine(table.checks[c], result)) + "</p>\n";
        if (!transcript.empty())  // a check that did not compile has no run
            html += "<pre>" + markupEscaped(transcript) + "</pre>";
        html += "</div>\n";
    }
    return html;
}

}  // namespace

// The failed count is the rest of the results: with 4 results of which 3 passed, summaryLine gets
// 3 and 1. The subtraction cannot wrap, since passedIn counts within the same list.
std::string rowSummary(const SubmissionRow& row) {
    const std::size_t passed = passedIn(row);
    std::string text = summaryLine(passed, row.results.size() - passed);
    if (!row.compiled)
        text += "; does not compile: " + firstMessage(row);
    return text;
}

// Header and rows must keep the same order of columns: student, checks, passed, message. A row
// with fewer results than there are checks would shift its last two cells to the left.
std::string csvTable(const GradeTable& table) {
    std::string csv = "student";
    for (const vrk::CheckItem& check : table.checks) {
        csv += ',';
        csv += csvField(columnName(check));
    }
    csv += ",passed,message\r\n";
    for (const SubmissionRow& row : table.rows) {
        csv += csvField(row.student);
        for (const CheckResult& result : row.results)
            csv += result.passed ? ",PASS" : ",FAIL";
        csv += ',';
        csv += std::to_string(passedIn(row));
        csv += ',';
        csv += csvField(firstMessage(row));
        csv += "\r\n";
    }
    return csv;
}

std::string htmlTable(const GradeTable& table) {
    const std::string title = "Results of " + markupEscaped(table.testsName);
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
                       "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + title +
                       "</h1>\n<table>\n<thead>\n" + headerRow(table) + "</thead>\n<tbody>\n";
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        html += bodyRow(table, r);
    html += "</tbody>\n</table>\n";
    // The details are gathered before their heading is written, so a table without failures gets
    // no empty section.
    std::string details;
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        details += failures(table, r);
    if (!details.empty())
        html += "<h2>Failures</h2>\n" + details;
    return html + "</body>\n</html>\n";
}

}  // namespace qel
