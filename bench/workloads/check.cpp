// SPDX-License-Identifier: GPL-3.0-or-later
#include "check.h"

#include "engine/interpreter.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <thread>

namespace qel::bench {

namespace {

// Points from 0 to `whole` and a little beyond: every small value, a
// geometric run, `linear` even steps, and the neighbours of the end.
std::set<std::uint32_t> pointsUpTo(std::uint32_t whole, int linear) {
    std::set<std::uint32_t> points;
    for (std::uint32_t p = 0; p <= std::min<std::uint32_t>(whole, 12); ++p)
        points.insert(p);
    for (double p = 13; p < whole; p *= 1.7)
        points.insert(static_cast<std::uint32_t>(p));
    for (int k = 1; k < linear; ++k)
        points.insert(static_cast<std::uint32_t>(static_cast<double>(whole) * k / linear));
    for (std::uint32_t p : {whole - 1, whole, whole + 1})
        if (p <= whole + 1)
            points.insert(p);
    return points;
}

std::string readAll(FILE* stream) {
    std::string out;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        out.append(buffer, n);
    return out;
}

// Splits the emitter's output into its case blocks.
std::vector<std::string> readEmitted(const std::string& text) {
    std::vector<std::string> blocks;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos)
            break;
        unsigned long length = 0;
        if (std::sscanf(text.c_str() + at, "#case %lu", &length) != 1)
            break;
        blocks.push_back(text.substr(lineEnd + 1, length));
        at = lineEnd + 1 + length;
    }
    return blocks;
}

void reportDifference(const std::string& label, const CaseSettings& c, const std::string& fast,
                      const std::string& plain) {
    std::size_t at = 0;
    while (at < fast.size() && at < plain.size() && fast[at] == plain[at])
        ++at;
    std::size_t from = at > 200 ? at - 200 : 0;
    std::cerr << "DIFFERENT: " << label << " case " << c.encode() << " at byte " << at << "\n--- fast:\n"
              << fast.substr(from, 400) << "\n--- plain:\n"
              << plain.substr(from, 400) << "\n";
}

}  // namespace

std::vector<CaseSettings> casesFor(const CaseResult& wholeRun, std::int64_t runSteps, std::uint32_t loadedObjects,
                                   bool normalOrderOnly, int linearPoints) {
    // Cases without a budget of their own still have one that never trips,
    // so that the count of objects is compared.
    constexpr std::int32_t kUntrippedBudget = 0x7fffffff;
    std::vector<CaseSettings> cases;
    cases.push_back(CaseSettings{});
    for (int mode : {2, 1, 0}) {
        CaseSettings c;
        c.retranslation = mode;
        c.maxObjects = kUntrippedBudget;
        cases.push_back(c);
    }
    // Without a budget the object count is still seen by a listener of the passes.
    CaseSettings observed;
    observed.observe = true;
    observed.retranslation = 0;
    cases.push_back(observed);
    CaseSettings renaming;
    renaming.showRenaming = true;
    cases.push_back(renaming);
    std::set<std::uint32_t> stepPoints = pointsUpTo(static_cast<std::uint32_t>(wholeRun.steps), linearPoints);
    stepPoints.merge(pointsUpTo(static_cast<std::uint32_t>(runSteps), linearPoints));
    for (std::uint32_t p : stepPoints) {
        CaseSettings c;
        c.maxSteps = static_cast<std::int32_t>(p);
        c.maxObjects = kUntrippedBudget;
        cases.push_back(c);
    }
    std::uint32_t peak = wholeRun.peakObjects;
    for (std::uint32_t p : pointsUpTo(peak, linearPoints)) {
        if (p + 2 < loadedObjects)
            continue;  // the load alone trips these
        CaseSettings c;
        c.maxObjects = static_cast<std::int32_t>(p);
        cases.push_back(c);
    }
    for (std::int32_t limit : {3, 40, 400}) {
        CaseSettings c;
        c.maxSteps = limit;
        c.maxObjects = kUntrippedBudget;
        c.debugPrint = true;
        cases.push_back(c);
    }
    // Applicative order: bounded by steps, since recursion through _Y never ends there.
    for (std::int32_t limit : {1, 10, 100, 1000, 10000, 100000}) {
        CaseSettings c;
        c.normalOrder = false;
        c.maxSteps = limit;
        c.maxObjects = kUntrippedBudget;
        c.debugPrint = limit <= 100;
        cases.push_back(c);
    }
    if (!normalOrderOnly) {
        CaseSettings c;
        c.normalOrder = false;
        c.maxSteps = 3'000'000;
        cases.push_back(c);
    }
    // Stacks that allow only a few levels: every build stops for depth at
    // the same step.
    for (std::uint64_t levels : {3, 5, 8, 13, 30, 50, 80, 130, 300, 500, 800, 1300, 3000})
        for (bool normalOrder : {true, false}) {
            CaseSettings c;
            c.normalOrder = normalOrder;
            c.maxSteps = 3'000'000;
            c.maxObjects = kUntrippedBudget;
            c.stackBytes = 2 * levels * CInterpreter::kStackBytesPerLevel;
            cases.push_back(c);
        }
    return cases;
}

void emitCases(const std::string& vrkPath, const std::vector<CaseSettings>& cases) {
    for (const CaseSettings& c : cases) {
        std::string block = runCase(vrkPath, c).comparable();
        std::printf("#case %zu\n", block.size());
        std::fwrite(block.data(), 1, block.size(), stdout);
    }
    std::fflush(stdout);
}

CaseSettings wholeRunSettings() {
    CaseSettings whole;
    whole.maxObjects = 0x7fffffff;
    return whole;
}

namespace {

// The plain build's peak count of objects over the whole run: exact there,
// while this build may leave out nodes that could not trip the budget.
bool plainPeak(const std::string& plainProgram, const std::string& vrkPath, std::uint32_t& peak) {
    std::string command = "'" + plainProgram + "' --peak '" + vrkPath + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    return pipe && std::fscanf(pipe.get(), "%u", &peak) == 1;
}

}  // namespace

bool checkProgram(const std::string& label, const std::string& vrkPath, const std::string& plainProgram,
                  bool normalOrderOnly, int linearPoints) {
    CaseResult whole = runCase(vrkPath, wholeRunSettings());
    if (!plainPeak(plainProgram, vrkPath, whole.peakObjects)) {
        std::cerr << "cannot run " << plainProgram << "\n";
        return false;
    }
    CaseSettings runOnly;
    runOnly.retranslation = 0;
    std::int64_t runSteps = runCase(vrkPath, runOnly).steps;
    CaseSettings loadOnly;
    loadOnly.maxSteps = 0;
    std::uint32_t loaded = runCase(vrkPath, loadOnly).peakObjects;
    std::vector<CaseSettings> cases = casesFor(whole, runSteps, loaded, normalOrderOnly, linearPoints);

    std::string command = "'" + plainProgram + "' --emit '" + vrkPath + "'";
    for (const CaseSettings& c : cases)
        command += " " + c.encode();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        std::cerr << "cannot run " << plainProgram << "\n";
        return false;
    }
    // The plain build runs in its child while this build runs the same cases here.
    std::string plainText;
    std::thread reader([&] { plainText = readAll(pipe.get()); });
    std::vector<std::string> fast;
    for (const CaseSettings& c : cases)
        fast.push_back(runCase(vrkPath, c).comparable());
    reader.join();
    std::vector<std::string> plain = readEmitted(plainText);
    if (plain.size() != cases.size()) {
        std::cerr << "DIFFERENT: " << label << ": the plain build gave " << plain.size() << " of " << cases.size()
                  << " cases\n";
        return false;
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (fast[i] != plain[i]) {
            reportDifference(label, cases[i], fast[i], plain[i]);
            return false;
        }
    std::printf("same: %-14s %4zu cases, %u steps, peak %u objects\n", label.c_str(), cases.size(),
                static_cast<unsigned>(whole.steps), whole.peakObjects);
    return true;
}

}  // namespace qel::bench
