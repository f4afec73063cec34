// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_case.h"

#include "engine/interpreter.h"
#include "engine/run_host.h"
#include "support/run_support.h"

#include <chrono>
#include <cstdio>
#include <regex>

namespace qel::bench {

namespace {

// Runs one benchmark case inside the process and turns the outcome into text and counts that can
// be compared between runs. runCase wraps the settings in a BenchHost, which answers the
// interpreter's option queries and hands it a console that only appends to a string. Printed text,
// failures and pass counters share that string in order of arrival. Once the run ends, the string
// is stripped of what varies with time and searched for the object budget's message. encode and
// decode carry the settings as text and must keep the same field order.
class CaptureConsole final : public RunConsole {
public:
    std::string shown;
    int consolePrintf(std::string_view text) override {
        shown.append(text);
        return static_cast<int>(text.size());
    }
    int writeString(std::string_view text) override {
        shown.append(text);
        return 0;
    }
    void openOutputFile(const std::string&) override {}
    void closeOutputFile() override {}
};

class BenchHost final : public RunHost {
public:
    explicit BenchHost(const CaseSettings& settings) : m_settings(settings) {}
    CaptureConsole capture;
    RunConsole* console() override { return &capture; }
    RunOptions runOptions() const {
        return runOptionsFromSettings([this](const settings::Key& key) { return readInt(key); },
                                      [this](const settings::Key& key) { return readUnsigned64(key); });
    }
    std::int32_t readInt(const settings::Key& key) const {
        const std::string name = key.name;
        if (name == settings::MaxSteps.name)
            return m_settings.maxSteps;
        if (name == settings::MaxObjects.name)
            return m_settings.maxObjects;
        if (name == settings::NormalOrder.name)
            return m_settings.normalOrder ? 1 : 0;
        // One mode is spread over three flags: mode 2 answers 0, 0 and 1 here, and a value outside
        // 0 to 2 sets none of them.
        if (name == settings::RetranslationNone.name)
            return m_settings.retranslation == 0 ? 1 : 0;
        if (name == settings::RetranslationLow.name)
            return m_settings.retranslation == 1 ? 1 : 0;
        if (name == settings::RetranslationDeep.name)
            return m_settings.retranslation == 2 ? 1 : 0;
        if (name == settings::DebugPrint.name)
            return m_settings.debugPrint ? 1 : 0;
        if (name == settings::ShowRenaming.name)
            return m_settings.showRenaming ? 1 : 0;
        // Zero whatever the key's own default is, in line with the console's empty file methods.
        if (name == settings::OutputFile.name)
            return 0;
        return key.intDefault;
    }
    // A step limit of -1 stands for no limit at all.
    std::uint64_t readUnsigned64(const settings::Key& key) const {
        if (std::string(key.name) == settings::MaxSteps.name && m_settings.maxSteps == -1)
            return UINT64_MAX;
        // Passing through 32 unsigned bits avoids sign extension: a stored -2 reads as 4294967294.
        // A step limit of -1 has to be caught above, or it would become the finite limit
        // 4294967295.
        return static_cast<std::uint32_t>(readInt(key));
    }
    void failure(Failure, std::string_view message) override {
        // Failures go into the captured text, so they take part in the comparison like printed
        // output.
        capture.shown += "[box] ";
        capture.shown.append(message);
        capture.shown += "\n";
    }
    // An observed run also shows its counters at every pass's end.
    bool observesReduction() override { return m_settings.observe; }
    void passEnded(const engine::PassMark& mark, engine::TermGraph&, const engine::Node*) override {
        capture.shown += "[pass " + std::to_string(mark.pass) + "] steps " + std::to_string(mark.steps) +
                         " reductions " + std::to_string(mark.reductions) + " objects " + std::to_string(mark.objects) +
                         (mark.replaced ? " replaced\n" : "\n");
    }

private:
    // Held by reference, so the settings must outlive the host.
    const CaseSettings& m_settings;
};

// The banner's build stamp and the seconds figure depend on the moment.
std::string withoutBannerAndSeconds(const std::string& shown) {
    // Drops the first two lines: in "ab\ncd\nef" the cut moves to 3, then 6, leaving "ef". With
    // fewer than two newlines the result is empty.
    std::size_t cut = 0;
    for (int line = 0; line < 2 && cut != std::string::npos; ++line) {
        cut = shown.find('\n', cut);
        if (cut != std::string::npos)
            ++cut;
    }
    std::string rest = cut == std::string::npos ? std::string() : shown.substr(cut);
    static const std::regex seconds(" - [0-9]+ sec\\(s\\)");
    return std::regex_replace(rest, seconds, " - N sec(s)");
}

}  // namespace

std::string CaseSettings::encode() const {
    char buffer[128];
    // The limits are written as unsigned, so the default settings give
    // "s4294967295o4294967295n1r2d0w0e0k0".
    std::snprintf(buffer, sizeof buffer, "s%uo%un%dr%dd%dw%de%dk%llu", static_cast<unsigned>(maxSteps),
                  static_cast<unsigned>(maxObjects), normalOrder ? 1 : 0, retranslation, debugPrint ? 1 : 0,
                  showRenaming ? 1 : 0, observe ? 1 : 0, static_cast<unsigned long long>(stackBytes));
    return buffer;
}

bool CaseSettings::decode(const std::string& text, CaseSettings& out) {
    unsigned steps = 0, objects = 0;
    int order = 0, mode = 0, debug = 0, renaming = 0, observe = 0;
    unsigned long long stack = 0;
    // All eight fields must convert. Parsing into locals leaves `out` untouched on failure, for
    // example when the text stops before "k".
    if (std::sscanf(text.c_str(), "s%uo%un%dr%dd%dw%de%dk%llu", &steps, &objects, &order, &mode, &debug, &renaming,
                    &observe, &stack) != 8)
        return false;
    out.stackBytes = stack;
    out.observe = observe != 0;
    // The cast undoes the one in encode: 4294967295 becomes -1 again.
    out.maxSteps = static_cast<std::int32_t>(steps);
    out.maxObjects = static_cast<std::int32_t>(objects);
    out.normalOrder = order != 0;
    out.retranslation = mode;
    out.debugPrint = debug != 0;
    out.showRenaming = renaming != 0;
    return true;
}

std::string CaseResult::comparable() const {
    std::string counts = "steps " + std::to_string(steps) + " reductions " + std::to_string(reductions);
    // Leaving the peak out otherwise lets untripped runs compare equal even where their peaks
    // differ.
    if (budgetTripped)
        counts += " peak objects " + std::to_string(peakObjects);
    return shown + counts + "\n";
}

CaseResult runCase(const std::string& vrkPath, const CaseSettings& settings) {
    CaseResult result;
    BenchHost host(settings);
    // The stack gets 1 MiB beyond the interpreter's default, as room for the frames around the
    // run.
    qel::testing::runOnStack(CInterpreter::kDefaultStackBytes + (1u << 20), [&] {
        auto start = std::chrono::steady_clock::now();
        CInterpreter run(vrkPath, host.runOptions(), host);
        // This changes only the figure the interpreter is given; the real stack was already sized
        // above.
        if (settings.stackBytes != 0)
            run.setStackBytes(settings.stackBytes);
        if (run.InitInstance())
            run.Run();
        else
            run.ExitInstance();
        // Read while the interpreter still exists, so its destruction is not timed.
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.steps = static_cast<std::int64_t>(run.stepCount());
        result.reductions = static_cast<std::int64_t>(run.reductionCount());
        const engine::NodeStatistics& statistics = run.nodeStatistics();
        // The statistics are copied out here because `run` is destroyed when the lambda ends.
        result.nodesCreated = statistics.created;
        result.peakLiveNodes = statistics.peakLive;
        result.peakObjects = statistics.peakObjects;
    });
    result.shown = withoutBannerAndSeconds(host.capture.shown);
    // The trip is recognised by its message alone, so rewording that message would also drop the
    // peak from comparable().
    result.budgetTripped = result.shown.find("Maximum objects reached") != std::string::npos;
    return result;
}

}  // namespace qel::bench
