// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A RunHost for tests: answers settings from a table, and records console
// writes (with which write was used), the output file's text, failures and
// the run's start and end.

#include "engine/run_host.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel::testing {

struct ConsoleWrite {
    bool formatted;  // consolePrintf rather than writeString
    std::string text;
};

class FakeConsole final : public RunConsole {
public:
    std::size_t capacity = 30000;
    std::vector<ConsoleWrite> writes;
    std::string shown;       // everything the console shows
    std::string outputText;  // everything written to the output file
    std::string outputPath;  // the path of the last output file opened
    int opens = 0, closes = 0;
    bool outputOpen = false;
    // Handed out once as the reason the output file could not be written.
    std::string outputError;
    // Called after every write with the text written (to act during a run).
    std::function<void(std::string_view)> onWrite;

    int consolePrintf(std::string_view text) override {
        if (text.size() >= capacity)
            return -1;
        record(true, text);
        return static_cast<int>(text.size());
    }
    int writeString(std::string_view text) override {
        record(false, text);
        return 0;
    }
    void openOutputFile(const std::string& path) override {
        if (outputOpen)
            return;
        outputOpen = true;
        outputPath = path;
        ++opens;
    }
    void closeOutputFile() override {
        outputOpen = false;
        ++closes;
    }
    std::string takeOutputFileError() override { return std::exchange(outputError, {}); }

private:
    void record(bool formatted, std::string_view text) {
        {
            std::lock_guard lock(m_mutex);
            writes.push_back({formatted, std::string(text)});
            shown.append(text);
            if (outputOpen)
                outputText.append(text);
        }
        if (onWrite)
            onWrite(text);
    }
    std::mutex m_mutex;
};

class FakeHost final : public RunHost {
public:
    FakeConsole consoleView;
    bool hasConsole = true;
    std::map<std::string, std::int32_t> values;  // by value name; others give their defaults
    std::vector<std::string> reads;              // value names in the order read
    std::vector<std::pair<std::string, BoxKind>> boxes;
    std::vector<Failure> failures;
    int runStarts = 0, runEnds = 0;
    RunOutcome endedAs = RunOutcome::NotRun;

    RunConsole* console() override { return hasConsole ? &consoleView : nullptr; }
    RunOptions runOptions() {
        return runOptionsFromSettings([this](const settings::Key& key) { return readInt(key); });
    }
    std::int32_t readInt(const settings::Key& key) {
        reads.emplace_back(key.name);
        auto it = values.find(key.name);
        return it != values.end() ? it->second : key.intDefault;
    }
    void failure(Failure kind, std::string_view text) override {
        boxes.emplace_back(std::string(text), boxKindOf(kind));
        failures.push_back(kind);
    }
    void runStarted() override { ++runStarts; }
    void runEnded(RunOutcome how) override {
        ++runEnds;
        endedAs = how;
    }
};

}  // namespace qel::testing
