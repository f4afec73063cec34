// SPDX-License-Identifier: GPL-3.0-or-later
// Beta steps per second of the leftmost-outermost machine against the
// pass-based normal order, on the workload families of bench_workloads.
//
//   bench_leftmost [--quick] [--repeat N] [--filter TEXT]
//
// Per workload, N runs of each strategy in alternation, each on a freshly
// loaded program and timed from the start of the reduction to its result
// (no limits, no retranslation): the median times, the beta reductions per
// second of each, the median of the paired ratios (leftmost's rate over
// normal order's, run by run), the size of the normal form and the
// machine's peak count of objects.  Then per family, from one size to the
// next, how the machine's time and its peak objects grow with its work,
// the beta steps plus the nodes of the normal form it builds: exponents
// near 1 (time) and at most 1 (objects) mean a bounded cost per step.

#include "engine/leftmost_machine.h"
#include "engine/loader.h"
#include "engine/reduction.h"
#include "support/run_support.h"
#include "workloads.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace qel;

struct Timed {
    double seconds = 0;
    std::uint64_t reductions = 0;
    std::int64_t resultNodes = 0;
    std::uint32_t peakObjects = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(reductions) / seconds : 0; }
};

Timed timedRun(const std::string& vrk, bool leftmost) {
    Timed t;
    testing::runOnStack(CInterpreter::kDefaultStackBytes + (1u << 20), [&] {
        std::atomic<std::uint64_t> maxSteps{UINT64_MAX};
        std::atomic<std::int32_t> stop{0};
        engine::RunControl control{maxSteps, stop};
        control.maxObjects = -1;
        engine::TermGraph graph{control};
        engine::NullSink sink;
        engine::Reducer reducer{graph, control, sink};
        engine::LeftmostMachine machine{graph, control, sink, reducer.stepCount, reducer.reductionCount};
        if (!engine::loadProgram(vrk, graph).loaded)
            return;
        reducer.limitDepth(CInterpreter::depthLimit(CInterpreter::kDefaultStackBytes));
        const auto start = std::chrono::steady_clock::now();
        engine::Node* result = leftmost ? machine.reduce(graph.programTerm) : reducer.reduce(graph.programTerm, true);
        t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        t.reductions = reducer.reductionCount;
        t.resultNodes = graph.size(result);
        t.peakObjects = graph.statistics.peakObjects;
        if (leftmost)
            machine.releaseResult();
        else
            graph.releaseTerm(result);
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
    std::uint64_t work;  // beta steps and nodes of the normal form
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
    std::printf("%-12s %12s %9s %9s %12s %9s %9s %8s %10s %10s\n", "workload", "LO steps", "LO ms", "LO M/s",
                "NO betas", "NO ms", "NO M/s", "ratio", "NF nodes", "LO peak");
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
        std::printf("%-12s %12llu %9.2f %9.1f %12llu %9.2f %9.1f %8.2f %10lld %10u\n", w.name.c_str(),
                    static_cast<unsigned long long>(lo.reductions), loSeconds * 1000,
                    static_cast<double>(lo.reductions) / loSeconds / 1e6,
                    static_cast<unsigned long long>(no.reductions), noSeconds * 1000,
                    static_cast<double>(no.reductions) / noSeconds / 1e6, median(ratios),
                    static_cast<long long>(lo.resultNodes), lo.peakObjects);
        std::fflush(stdout);
        rows.push_back(
            {familyOf(w.name), loSeconds, lo.reductions + static_cast<std::uint64_t>(lo.resultNodes), lo.peakObjects});
    }
    std::printf("\ngrowth with the work (beta steps + normal-form nodes), from one size to the next\n");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Row& a = rows[i - 1];
        const Row& b = rows[i];
        if (a.family != b.family || b.work <= a.work || a.seconds <= 0)
            continue;
        const double work = std::log(static_cast<double>(b.work) / static_cast<double>(a.work));
        std::printf("%-12s %12llu -> %-12llu time^%.2f objects^%.2f\n", b.family.c_str(),
                    static_cast<unsigned long long>(a.work), static_cast<unsigned long long>(b.work),
                    std::log(b.seconds / a.seconds) / work,
                    std::log(static_cast<double>(b.peakObjects) / a.peakObjects) / work);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
