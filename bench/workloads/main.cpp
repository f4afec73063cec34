// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's workload benchmark and its exactness check.
//
//   bench_workloads [--quick] [--repeat N] [--filter TEXT] [--skip TEXT] [--vs OTHER]
//       the table: per workload the median time of N runs (each in a process
//       of its own), steps, reductions, nodes created, peak live nodes and
//       peak resident memory
//   bench_workloads --check PLAIN [--quick] [--filter TEXT] [--skip TEXT] [--jobs N] [--points N] [FILE.vrk|FILE.lcp
//   ...]
//       runs every workload (and each FILE) under many step limits and object
//       budgets here and in PLAIN, the same program built on the plain engine,
//       and compares every text and count; exit status 1 on a difference
//   bench_workloads --emit FILE.vrk CASE...     (what --check runs in PLAIN)
//   bench_workloads --peak FILE.vrk             (the whole run's peak count of objects)
//   bench_workloads --one FILE.vrk CASE         (one timed run of the table)

#include "check.h"
#include "run_case.h"
#include "workloads.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace qel::bench;

struct Arguments {
    std::string mode = "table";
    std::string plainProgram;
    std::string filter;
    std::string skip;
    SizeSet sizes = SizeSet::Full;
    int repeat = 3;
    int jobs = 1;
    int points = 24;
    std::string other;  // --vs: the same program on another engine, timed in turn with this one
    std::vector<std::string> files;
};

// Settings of a workload's timed run: no limits, and the order and
// retranslation its family names (normal order, none, unless it says).
CaseSettings timedSettings(const Workload& w) {
    CaseSettings c;
    c.normalOrder = !w.applicative;
    c.retranslation = w.retranslation;
    return c;
}

int runOne(const std::string& path, const std::string& settings) {
    CaseSettings c;
    if (!CaseSettings::decode(settings, c)) {
        std::cerr << "bad case " << settings << "\n";
        return 2;
    }
    CaseResult r = runCase(path, c);
    std::printf("%.6f %lld %lld %lld %lld\n", r.seconds, static_cast<long long>(r.steps),
                static_cast<long long>(r.reductions), static_cast<long long>(r.nodesCreated),
                static_cast<long long>(r.peakLiveNodes));
    return 0;
}

struct TimedRun {
    double seconds = 0;
    long long steps = 0, reductions = 0, created = 0, peakLive = 0;
    long maxRssKiB = 0;
    bool ok = false;
};

// Runs `--one` in a child process, so that its peak resident memory is its own.
TimedRun timedChild(const std::string& self, const std::string& path, const CaseSettings& settings) {
    TimedRun run;
    int channel[2];
    if (pipe(channel) != 0)
        return run;
    pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        close(channel[1]);
        const std::string encoded = settings.encode();
        execl(self.c_str(), self.c_str(), "--one", path.c_str(), encoded.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.maxRssKiB = usage.ru_maxrss;
    run.ok = std::sscanf(text.c_str(), "%lf %lld %lld %lld %lld", &run.seconds, &run.steps, &run.reductions,
                         &run.created, &run.peakLive) == 5;
    return run;
}

std::filesystem::path scratchFolder() {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-workloads-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

bool selected(const Arguments& a, const std::string& name) {
    if (!a.skip.empty() && name.find(a.skip) != std::string::npos)
        return false;
    return a.filter.empty() || name.find(a.filter) != std::string::npos;
}

// How a figure grows from one size of a family to another: the exponent e
// of figure ~ size^e.  Blank where either figure is 0.
std::string exponent(double from, double to, double fromSize, double toSize) {
    if (from <= 0 || to <= 0 || fromSize <= 0 || toSize == fromSize)
        return "";
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", std::log(to / from) / std::log(toSize / fromSize));
    return text;
}

struct TableRow {
    const Workload* workload;
    TimedRun median;
};

// `other`: the other program's median seconds and the median ratio of the
// two times, pair by pair (none without --vs).
struct Comparison {
    double seconds = 0, ratio = 0;
};

void printRow(const Workload& w, const TimedRun& m, long peakRssKiB, const TableRow* previous,
              const Comparison* other) {
    std::string timeGrowth, reductionGrowth;
    if (previous) {
        const double fromSize = previous->workload->scale;
        timeGrowth = exponent(previous->median.seconds, m.seconds, fromSize, w.scale);
        reductionGrowth = exponent(static_cast<double>(previous->median.reductions), static_cast<double>(m.reductions),
                                   fromSize, w.scale);
    }
    std::printf("%-14s %10.1f %13lld %11lld %13lld %11lld %9.1f %6s %6s", w.name.c_str(), m.seconds * 1000, m.steps,
                m.reductions, m.created, m.peakLive, static_cast<double>(peakRssKiB) / 1024.0, timeGrowth.c_str(),
                reductionGrowth.c_str());
    if (other)
        std::printf(" %10.1f %7.3f", other->seconds * 1000, other->ratio);
    std::printf("\n");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The growth across a family's sizes, from its first to its last.
void printFamilyGrowth(const std::vector<TableRow>& rows) {
    if (rows.size() < 3)
        return;
    const TableRow& first = rows.front();
    const TableRow& last = rows.back();
    std::printf("  %s %s -> %s: time ~ n^%s, reductions ~ n^%s\n", first.workload->family.c_str(),
                first.workload->name.c_str(), last.workload->name.c_str(),
                exponent(first.median.seconds, last.median.seconds, first.workload->scale, last.workload->scale)
                    .c_str(),
                exponent(static_cast<double>(first.median.reductions), static_cast<double>(last.median.reductions),
                         first.workload->scale, last.workload->scale)
                    .c_str());
}

int table(const Arguments& a, const std::string& self) {
    std::filesystem::path folder = scratchFolder();
    std::printf("%-14s %10s %13s %11s %13s %11s %9s %6s %6s", "workload", "median ms", "steps", "reductions",
                "nodes built", "peak live", "peak MiB", "time^", "red.^");
    std::printf(a.other.empty() ? "\n" : " %10s %7s\n", "other ms", "ratio");
    const std::vector<Workload> all = workloads(a.sizes);
    std::vector<TableRow> family;  // the rows so far of the family being measured
    int failures = 0;
    for (const Workload& w : all) {
        if (!selected(a, w.name))
            continue;
        if (!family.empty() && family.back().workload->family != w.family) {
            printFamilyGrowth(family);
            family.clear();
        }
        std::filesystem::path vrk = compileWorkload(folder, w.name, w.source);
        std::vector<TimedRun> runs;
        std::vector<double> otherSeconds, ratios;
        for (int i = 0; i < a.repeat && !vrk.empty(); ++i) {
            TimedRun r = timedChild(self, vrk.string(), timedSettings(w));
            if (!r.ok)
                break;
            runs.push_back(r);
            if (a.other.empty())
                continue;
            TimedRun o = timedChild(a.other, vrk.string(), timedSettings(w));
            if (!o.ok || o.steps != r.steps || o.reductions != r.reductions) {
                runs.clear();  // another program or other counts: no pair to compare
                break;
            }
            otherSeconds.push_back(o.seconds);
            ratios.push_back(r.seconds / o.seconds);
        }
        if (runs.empty()) {
            std::printf("%-14s failed\n", w.name.c_str());
            ++failures;
            continue;
        }
        std::sort(runs.begin(), runs.end(), [](const TimedRun& x, const TimedRun& y) { return x.seconds < y.seconds; });
        const TimedRun& m = runs[runs.size() / 2];
        long peakRss = 0;
        for (const TimedRun& r : runs)
            peakRss = std::max(peakRss, r.maxRssKiB);
        const Comparison other{median(otherSeconds), median(ratios)};
        printRow(w, m, peakRss, family.empty() ? nullptr : &family.back(), a.other.empty() ? nullptr : &other);
        family.push_back({&w, m});
        std::fflush(stdout);
    }
    printFamilyGrowth(family);
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}

struct CheckItem {
    std::string label;
    std::string path;
    bool normalOrderOnly = false;
};

int check(const Arguments& a) {
    if (a.plainProgram.empty()) {
        std::cerr << "--check needs the plain build's program\n";
        return 2;
    }
    std::filesystem::path folder = scratchFolder();
    std::vector<CheckItem> items;
    for (const Workload& w : workloads(a.sizes))
        if (selected(a, w.name) && !w.checked) {
            std::printf("not checked: %s (timed only)\n", w.name.c_str());
        } else if (selected(a, w.name)) {
            std::filesystem::path vrk = compileWorkload(folder, w.name, w.source);
            if (vrk.empty())
                return 2;
            items.push_back({w.name, vrk.string(), w.normalOrderOnly});
        }
    for (const std::string& file : a.files) {
        std::filesystem::path path = file;
        if (path.extension() == ".lcp") {
            std::filesystem::path copy = folder / path.filename();
            std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
            std::ifstream in(copy);
            std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            path = compileWorkload(folder, copy.stem().string(), source);
            if (path.empty())
                return 2;
        }
        // Recursion through _Y may never end in applicative order; bound it by steps.
        items.push_back({std::filesystem::path(file).filename().string(), path.string(), true});
    }
    // Each program is checked in a process of its own, up to `jobs` at once.
    int running = 0, failures = 0;
    auto reap = [&] {
        int status = 0;
        pid_t child = wait(&status);
        if (child > 0) {
            --running;
            if (WIFSIGNALED(status))
                std::fprintf(stderr, "a check (process %d) ended by signal %d\n", child, WTERMSIG(status));
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ++failures;
        }
    };
    for (const CheckItem& item : items) {
        while (running >= a.jobs)
            reap();
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            bool same = checkProgram(item.label, item.path, a.plainProgram, item.normalOrderOnly, a.points);
            std::fflush(stdout);
            _exit(same ? 0 : 1);
        }
        if (child < 0)
            return 2;
        ++running;
    }
    while (running > 0)
        reap();
    std::filesystem::remove_all(folder);
    std::printf("%s: %zu programs, %d with differences\n", failures == 0 ? "PASSED" : "FAILED", items.size(), failures);
    return failures == 0 ? 0 : 1;
}

int emit(int argc, char** argv) {
    if (argc < 3)
        return 2;
    std::vector<CaseSettings> cases;
    for (int i = 3; i < argc; ++i) {
        CaseSettings c;
        if (!CaseSettings::decode(argv[i], c)) {
            std::cerr << "bad case " << argv[i] << "\n";
            return 2;
        }
        cases.push_back(c);
    }
    emitCases(argv[2], cases);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--emit") == 0)
        return emit(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--peak") == 0) {
        std::printf("%u\n", runCase(argv[2], wholeRunSettings()).peakObjects);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--one") == 0)
        return runOne(argv[2], argv[3]);
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--check") {
            a.mode = "check";
            a.plainProgram = value();
        } else if (arg == "--quick") {
            a.sizes = SizeSet::Quick;
        } else if (arg == "--repeat") {
            a.repeat = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--jobs") {
            a.jobs = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--points") {
            a.points = std::max(2, std::atoi(value().c_str()));
        } else if (arg == "--vs") {
            a.other = std::filesystem::absolute(value()).string();
        } else if (arg == "--filter") {
            a.filter = value();
        } else if (arg == "--skip") {
            a.skip = value();
        } else if (arg.rfind("--", 0) == 0) {
            std::cerr << "unknown option " << arg << "\n";
            return 2;
        } else {
            a.files.push_back(arg);
        }
    }
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    return a.mode == "check" ? check(a) : table(a, self);
}
