// SPDX-License-Identifier: GPL-3.0-or-later
// Low retranslation over N chained declarations, in two kinds of chain:
//   links   D0 = (~x.x), Dk = Dk-1 (each a pointer to the one before), of the
//           result (~y.(~x.x));
//   nested  D0 = (~x.x), Dk = (~y.Dk-1), of the result (~y.~y. ... (~x.x))
//           with N abstractions of y, so that every level equals one
//           declaration.
// Marks with the declarations one by one (the walk per declaration) and all
// at once (the shape index), and prints the median time of each and their
// ratio.
//
//   bench_marking [N...]     default: 10000 40000 1000000; the walk per
//                            declaration is skipped above 40000

#include "engine/loader.h"
#include "engine/marking.h"
#include "engine/retranslation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine = qel::engine;

namespace {

std::string chainedProgram(int n) {
    std::string text = "@ADR " + std::to_string(n + 6) + "\n@DCL " + std::to_string(n + 1) + "\n";
    text += "@DEC D0\n1 #@ABS x\n.\n2 #@VAR x\n)\n";
    for (int k = 1; k <= n; ++k)
        text += "@DEC D" + std::to_string(k) + "\n" + std::to_string(k + 2) + " #@PTR " +
                std::to_string(k == 1 ? 1 : k + 1) + "\n";
    const int p = n + 3;
    text += "@PRG\n" + std::to_string(p) + " #@ABS y\n.\n" + std::to_string(p + 1) + " #@ABS x\n.\n" +
            std::to_string(p + 2) + " #@VAR x\n)\n)\n";
    return text;
}

std::string nestedProgram(int n) {
    const int p = 2 * n + 3;  // the program's first node
    std::string text = "@ADR " + std::to_string(p + n + 2) + "\n@DCL " + std::to_string(n + 1) + "\n";
    text += "@DEC D0\n1 #@ABS x\n.\n2 #@VAR x\n)\n";
    for (int k = 1; k <= n; ++k)
        text += "@DEC D" + std::to_string(k) + "\n" + std::to_string(2 * k + 1) + " #@ABS y\n.\n" +
                std::to_string(2 * k + 2) + " #@PTR " + std::to_string(2 * k - 1) + "\n)\n";
    text += "@PRG\n";
    for (int k = 0; k < n; ++k)
        text += std::to_string(p + k) + " #@ABS y\n.\n";
    text += std::to_string(p + n) + " #@ABS x\n.\n" + std::to_string(p + n + 1) + " #@VAR x\n)\n";
    for (int k = 0; k < n; ++k)
        text += ")\n";
    return text;
}

double markOnce(const std::string& text, bool oneByOne) {
    std::atomic<std::uint64_t> maxSteps{1000};
    std::atomic<std::int32_t> stop{0};
    engine::RunControl control{maxSteps, stop};
    control.maxObjects = -1;
    engine::TermGraph graph{control};
    engine::LoadResult loaded = engine::loadProgramText(text, graph);
    if (!loaded.loaded) {
        std::fprintf(stderr, "load failed: %s\n", loaded.message.c_str());
        std::exit(1);
    }
    auto start = std::chrono::steady_clock::now();
    if (oneByOne) {
        for (auto it = graph.declarations.rbegin(); it != graph.declarations.rend(); ++it)
            engine::markDeclaration(graph, graph.programTerm, *it);
    } else {
        engine::markAllDeclarations(graph, graph.programTerm, [] { return false; });
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(const std::string& text, bool oneByOne, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(markOnce(text, oneByOne));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 40000, 1000000};
    std::printf("%8s %10s %14s %14s %10s\n", "chain", "decls", "one by one s", "all at once s", "ratio");
    for (const bool nested : {false, true})
        for (int n : sizes) {
            const std::string text = nested ? nestedProgram(n) : chainedProgram(n);
            const char* kind = nested ? "nested" : "links";
            double index = median(text, false, 3);
            if (n <= 40000) {
                double walk = median(text, true, 1);
                std::printf("%8s %10d %14.3f %14.3f %10.1f\n", kind, n, walk, index, walk / index);
            } else {
                std::printf("%8s %10d %14s %14.3f %10s\n", kind, n, "(skipped)", index, "-");
            }
        }
}
