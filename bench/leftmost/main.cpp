// SPDX-License-Identifier: GPL-3.0-or-later
// Beta steps per second of the leftmost-outermost machine against the
// pass-based normal order, on the workload families of bench_workloads.
//
//   bench_leftmost [--quick] [--repeat N] [--filter TEXT]
//
// Per workload, N runs of each strategy in alternation (each a whole run:
// load, reduction, result; no limits, no retranslation): the median times,
// the beta reductions per second of each, the median of the paired ratios
// (leftmost's rate over normal order's, run by run) and the machine's peak
// count of objects.  Then per family, from one size to the next, how the
// machine's time and its peak objects grow with its step count: exponents
// near 1 (time) and at most 1 (objects) mean a bounded cost per step.

#include "engine/interpreter.h"
#include "engine/run_host.h"
#include "support/run_support.h"
#include "workloads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qel;

class QuietHost final : public RunHost {
public:
    explicit QuietHost(bool leftmost) : m_leftmost(leftmost) {}
    std::int32_t readInt(const settings::Key& key) override {
        const std::string name = key.name;
        if (name == settings::MaxObjects.name)
            return -1;
        if (name == settings::NormalOrder.name)
            return 1;
        if (name == settings::LeftmostOutermost.name)
            return m_leftmost ? 1 : 0;
        if (name == settings::RetranslationNone.name)
            return 1;
        if (name == settings::RetranslationLow.name || name == settings::RetranslationDeep.name ||
            name == settings::OutputFile.name)
            return 0;
        return key.intDefault;
    }
    std::uint64_t readUnsigned64(const settings::Key& key) override {
        return std::string(key.name) == settings::MaxSteps.name ? UINT64_MAX : RunHost::readUnsigned64(key);
    }

private:
    bool m_leftmost;
};

struct Timed {
    double seconds = 0;
    std::uint64_t reductions = 0;
    std::uint32_t peakObjects = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(reductions) / seconds : 0; }
};

Timed timedRun(const std::string& vrk, bool leftmost) {
    Timed t;
    QuietHost host(leftmost);
    testing::runOnStack(CInterpreter::kDefaultStackBytes + (1u << 20), [&] {
        const auto start = std::chrono::steady_clock::now();
        CInterpreter run(vrk, host);
        if (run.InitInstance())
            run.Run();
        else
            run.ExitInstance();
        t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        t.reductions = run.reductionCount();
        t.peakObjects = run.nodeStatistics().peakObjects;
    });
    return t;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// "factY5" is of the family "factY"; "ack3,6" of "ack3".
std::string familyOf(const std::string& name) {
    std::size_t cut = name.find_last_of("^x,");
    if (cut != std::string::npos && name[cut] == ',')
        return name.substr(0, cut);
    cut = name.find_first_of("0123456789^");
    return cut == std::string::npos ? name : name.substr(0, cut);
}

struct Row {
    std::string family;
    double seconds;
    std::uint64_t steps;
    std::uint32_t peakObjects;
};

}  // namespace

int main(int argc, char** argv) {
    bench::SizeSet sizes = bench::SizeSet::Full;
    int repeat = 5;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            sizes = bench::SizeSet::Quick;
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc)
            filter = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_leftmost [--quick] [--repeat N] [--filter TEXT]\n");
            return 2;
        }
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-leftmost-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("%-12s %12s %9s %9s %12s %9s %9s %8s %10s\n", "workload", "LO steps", "LO ms", "LO M/s",
                "NO betas", "NO ms", "NO M/s", "ratio", "LO peak");
    std::vector<Row> rows;
    for (const bench::Workload& w : bench::workloads(sizes)) {
        if (!filter.empty() && w.name.find(filter) == std::string::npos)
            continue;
        const std::filesystem::path vrk = bench::compileWorkload(folder, w.name, w.source);
        if (vrk.empty())
            continue;
        std::vector<double> loTimes, noTimes, ratios;
        Timed lo, no;
        for (int i = 0; i < repeat; ++i) {
            lo = timedRun(vrk.string(), true);
            no = timedRun(vrk.string(), false);
            loTimes.push_back(lo.seconds);
            noTimes.push_back(no.seconds);
            ratios.push_back(no.rate() > 0 ? lo.rate() / no.rate() : 0);
        }
        const double loSeconds = median(loTimes), noSeconds = median(noTimes);
        std::printf("%-12s %12llu %9.1f %9.1f %12llu %9.1f %9.1f %8.2f %10u\n", w.name.c_str(),
                    static_cast<unsigned long long>(lo.reductions), loSeconds * 1000,
                    static_cast<double>(lo.reductions) / loSeconds / 1e6, static_cast<unsigned long long>(no.reductions),
                    noSeconds * 1000, static_cast<double>(no.reductions) / noSeconds / 1e6, median(ratios),
                    lo.peakObjects);
        std::fflush(stdout);
        rows.push_back({familyOf(w.name), loSeconds, lo.reductions, lo.peakObjects});
    }
    std::printf("\ngrowth with the step count, from one size to the next (time, peak objects)\n");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Row& a = rows[i - 1];
        const Row& b = rows[i];
        if (a.family != b.family || b.steps <= a.steps || a.seconds <= 0)
            continue;
        const double steps = std::log(static_cast<double>(b.steps) / static_cast<double>(a.steps));
        std::printf("%-12s %12llu -> %-12llu time^%.2f objects^%.2f\n", b.family.c_str(),
                    static_cast<unsigned long long>(a.steps), static_cast<unsigned long long>(b.steps),
                    std::log(b.seconds / a.seconds) / steps,
                    std::log(static_cast<double>(b.peakObjects) / a.peakObjects) / steps);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
