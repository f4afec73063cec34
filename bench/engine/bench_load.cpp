// SPDX-License-Identifier: GPL-3.0-or-later
// Loading speed and memory on compiled files of about a million nodes.
//
//   bench_load [--repeat N] [--nodes N] [--vs OTHER]
//       compiles programs of several shapes with the compiler library, then
//       loads each file N times, every load in a process of its own: the
//       median load time, nodes per second, and the peak memory per loaded
//       node (the process's peak resident memory above that of a process
//       that loaded a tiny file).  With --vs, OTHER (this program built on
//       another engine) loads the same files in turn with this one, and the
//       ratio of the two times is taken pair by pair.
//   bench_load --one FILE.vrk      (one load: seconds and loaded nodes)

#include "compiler/compiler.h"
#include "engine/loader.h"
#include "engine/term_graph.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace engine = qel::engine;

int loadOnce(const std::string& path) {
    std::atomic<std::uint64_t> maxSteps{0};
    std::atomic<std::int32_t> stop{0};
    engine::RunControl control{maxSteps, stop};
    control.maxObjects = -1;
    engine::TermGraph graph{control};
    const auto start = std::chrono::steady_clock::now();
    const engine::LoadResult result = engine::loadProgram(path, graph);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.loaded) {
        std::fprintf(stderr, "%s: not loaded: %s\n", path.c_str(), result.message.c_str());
        return 1;
    }
    std::printf("%.6f %d\n", seconds, graph.objectCount);
    return 0;
}

struct Load {
    double seconds = 0;
    long nodes = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs `program --one path` and reads what it printed and its peak memory.
Load loadInChild(const std::string& program, const std::string& path) {
    Load load;
    int channel[2];
    if (pipe(channel) != 0)
        return load;
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        close(channel[1]);
        execl(program.c_str(), program.c_str(), "--one", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    char text[128] = {};
    const ssize_t n = read(channel[0], text, sizeof text - 1);
    close(channel[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0)
        return load;
    load.peakKiB = usage.ru_maxrss;
    load.ok = std::sscanf(text, "%lf %ld", &load.seconds, &load.nodes) == 2;
    return load;
}

// Programs of about `nodes` nodes in several shapes.
std::string applicationSpine(long arguments, bool distinctFreeVariables) {
    std::string source = distinctFreeVariables ? "program c" : "program ~c x. c";
    source.reserve(static_cast<std::size_t>(arguments) * 9);
    for (long i = 1; i <= arguments; ++i)
        source += distinctFreeVariables ? " v" + std::to_string(i) : std::string(" x");
    return source + "\n";
}

std::string balancedTree(int depth, long& leaf) {
    if (depth == 0)
        return (leaf++ % 2) ? "f" : "x";
    return "(" + balancedTree(depth - 1, leaf) + " " + balancedTree(depth - 1, leaf) + ")";
}

// Definitions each using the one before twice: many declarations and pointers.
std::string definitionChain(long definitions) {
    std::string source = "define _d0 = ~f x. f x\n";
    for (long i = 1; i < definitions; ++i)
        source += "define _d" + std::to_string(i) + " = ~a. a _d" + std::to_string(i - 1) + " (_d" +
                  std::to_string(i - 1) + " a)\n";
    return source + "program _d" + std::to_string(definitions - 1) + "\n";
}

// Lists of numerals, a thousand elements a definition, as programs hold data.
std::string numeralLists(long nodes) {
    constexpr int kElements = 1000;
    std::string source = "define _1 = ~f x. f x\ndefine _2 = ~f x. f (f x)\n";
    const long lists = std::max(1L, nodes / (4 * kElements));
    for (long i = 1; i <= lists; ++i) {
        std::string list = "n";
        for (int e = 0; e < kElements; ++e)
            list.insert(0, e % 2 ? "(c _1 " : "(c _2 ").append(")");
        source += "define _l" + std::to_string(i) + " = ~c n. " + list + "\n";
    }
    return source + "program _l" + std::to_string(lists) + "\n";
}

const char* const kShapes[] = {"spine", "free-spine", "balanced", "definitions", "lists"};

std::string shapeSource(const std::string& shape, long nodes) {
    if (shape == "spine")
        return applicationSpine(nodes / 2 - 1, false);
    if (shape == "free-spine")
        return applicationSpine(nodes / 2, true);
    if (shape == "balanced") {
        int depth = 1;
        while ((2L << depth) < nodes)
            ++depth;
        long leaf = 0;
        return "program ~f x. " + balancedTree(depth, leaf) + "\n";
    }
    if (shape == "definitions")
        return definitionChain(nodes / 7);
    return numeralLists(nodes);
}

// Compiles the shape in a process of its own, so that this process stays as
// small as the tiny load it is measured against (a child's peak memory
// counts what it shared with this process before it started the loader).
std::filesystem::path compileShape(const std::filesystem::path& folder, const std::string& shape, long nodes) {
    const std::filesystem::path lcp = folder / (shape + ".lcp");
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream(lcp, std::ios::binary) << shapeSource(shape, nodes);
        vrk::Options options;
        options.source = lcp.string();
        options.warnings = false;
        std::ostringstream messages;
        const bool written = vrk::compile(options, vrk::standardLibraryDirs(), messages) == vrk::kWritten;
        if (!written)
            std::cerr << "compiling " << shape << " failed:\n" << messages.str();
        std::filesystem::remove(lcp);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return vrk::outputPathFor(lcp.string());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Figures {
    std::vector<double> seconds;
    long nodes = 0;
    long peakKiB = 0;
};

bool addLoad(Figures& figures, const std::string& program, const std::string& path) {
    const Load load = loadInChild(program, path);
    if (!load.ok)
        return false;
    figures.seconds.push_back(load.seconds);
    figures.nodes = load.nodes;
    figures.peakKiB = std::max(figures.peakKiB, load.peakKiB);
    return true;
}

double bytesPerNode(const Figures& f, long baseKiB) {
    return f.nodes > 0 ? static_cast<double>(f.peakKiB - baseKiB) * 1024.0 / static_cast<double>(f.nodes) : 0;
}

int measure(const std::string& self, const std::string& other, int repeat, long nodes) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-bench-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path tiny = folder / "tiny.vrk";
    std::ofstream(tiny, std::ios::binary) << "@ADR 1\n@DCL 0\n@PRG\n1:@FRE y\n";
    Figures selfBase, otherBase;
    for (int i = 0; i < 3; ++i) {
        addLoad(selfBase, self, tiny.string());
        if (!other.empty())
            addLoad(otherBase, other, tiny.string());
    }
    std::printf("%-12s %9s %8s %6s %9s %9s %8s", "shape", "nodes", "file MB", "B/node", "load ms", "Mnodes/s",
                "peak B/n");
    if (!other.empty())
        std::printf(" %9s %8s %8s", "other ms", "peak B/n", "ratio");
    std::printf("\n");
    int failures = 0;
    for (const std::string shape : kShapes) {
        const std::filesystem::path vrk = compileShape(folder, shape, nodes);
        Figures mine, theirs;
        std::vector<double> ratios;
        bool ok = !vrk.empty();
        for (int i = 0; i < repeat && ok; ++i) {
            ok = addLoad(mine, self, vrk.string());
            if (ok && !other.empty()) {
                ok = addLoad(theirs, other, vrk.string());
                ratios.push_back(mine.seconds.back() / theirs.seconds.back());
            }
        }
        if (!ok) {
            std::printf("%-12s failed\n", shape.c_str());
            ++failures;
            continue;
        }
        const double fileBytes = static_cast<double>(std::filesystem::file_size(vrk));
        const double seconds = median(mine.seconds);
        std::printf("%-12s %9ld %8.1f %6.1f %9.1f %9.1f %8.1f", shape.c_str(), mine.nodes, fileBytes / 1e6,
                    fileBytes / static_cast<double>(mine.nodes), seconds * 1e3,
                    static_cast<double>(mine.nodes) / seconds / 1e6, bytesPerNode(mine, selfBase.peakKiB));
        if (!other.empty())
            std::printf(" %9.1f %8.1f %8.3f", median(theirs.seconds) * 1e3, bytesPerNode(theirs, otherBase.peakKiB),
                        median(ratios));
        std::printf("\n");
        std::fflush(stdout);
        std::filesystem::remove(vrk);
    }
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0)
        return loadOnce(argv[2]);
    int repeat = 5;
    long nodes = 1'000'000;
    std::string other;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--repeat") {
            repeat = std::max(1, std::atoi(value));
            ++i;
        } else if (arg == "--nodes") {
            nodes = std::max(16L, std::atol(value));
            ++i;
        } else if (arg == "--vs") {
            other = std::filesystem::absolute(value).string();
            ++i;
        } else {
            std::cerr << "usage: bench_load [--repeat N] [--nodes N] [--vs OTHER]\n";
            return 2;
        }
    }
    return measure(std::filesystem::canonical("/proc/self/exe").string(), other, repeat, nodes);
}
