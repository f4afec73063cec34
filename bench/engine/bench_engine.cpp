// SPDX-License-Identifier: GPL-3.0-or-later
// Reduction speed under both strategies on Church-numeral programs, memory
// per node, and the load time of a large compiled file.
//
// Run: bench_engine [--benchmark_filter=...]; the figures that matter are the
// counters steps_per_s, reductions_per_s, bytes_per_node and nodes.

#include "engine/loader.h"
#include "engine/printing.h"
#include "engine/reduction.h"
#include "engine/term_graph.h"
#include "support/run_support.h"
#include "support/vrk_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qel::testing::VrkBuilder;
namespace engine = qel::engine;

constexpr std::size_t kStackBytes = 256u << 20;

struct Engine {
    std::atomic<std::uint64_t> maxSteps;
    std::atomic<std::int32_t> stop{0};
    engine::RunControl control{maxSteps, stop};
    engine::TermGraph graph{control};
    engine::NullSink sink;
    engine::Reducer reducer{graph, control, sink};

    Engine(const std::string& vrk, std::int64_t limit) : maxSteps(static_cast<std::uint64_t>(limit)) {
        control.maxObjects = -1;
        engine::LoadResult r = engine::loadProgramText(vrk, graph);
        if (!r.loaded)
            std::fprintf(stderr, "load failed: %s\n", r.message.c_str());
    }
};

// Church numeral n over the given names.  Every declaration binds names of
// its own, as compiled programs do: substitution does not rename, so shared
// names could be captured.
std::string numeral(int n, const std::string& f, const std::string& x) {
    std::string body = x;
    for (int i = 0; i < n; ++i)
        body = "(" + f + " " + body + ")";
    return "(~" + f + ".(~" + x + "." + body + "))";
}

// 2^k: the numeral k applied to the numeral 2.
std::string powerProgram(int k) {
    VrkBuilder b;
    b.declare("Two", numeral(2, "f", "x")).declare("K", numeral(k, "g", "y")).program("($K $Two)");
    return b.text();
}

// n! through the fixed-point combinator Y.
std::string factorialProgram(int n) {
    VrkBuilder b;
    b.declare("True", "(~t1.(~f1.t1))")
        .declare("False", "(~t2.(~f2.f2))")
        .declare("One", numeral(1, "f3", "x3"))
        .declare("N", numeral(n, "f4", "x4"))
        .declare("IsZero", "(~n5.((n5 (~x5.$False)) $True))")
        .declare("Pred", "(~n6.(~f6.(~x6.(((n6 (~g6.(~h6.(h6 (g6 f6))))) (~u6.x6)) (~v6.v6)))))")
        .declare("Mult", "(~m7.(~n7.(~f7.(m7 (n7 f7)))))")
        .declare("Y", "(~f8.((~x8.(f8 (x8 x8))) (~y8.(f8 (y8 y8)))))")
        .declare("Fact", "($Y (~r9.(~n9.((($IsZero n9) $One) (($Mult n9) (r9 ($Pred n9)))))))")
        .program("($Fact $N)");
    return b.text();
}

void reduction(benchmark::State& state, const std::string& vrk, bool normalOrder, std::int64_t maxSteps) {
    double seconds = 0;
    std::int64_t steps = 0, reductions = 0, liveNodes = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        qel::testing::runOnStack(kStackBytes, [&] {
            Engine e(vrk, maxSteps);
            e.reducer.limitDepth(qel::CInterpreter::depthLimit(kStackBytes));
            auto start = std::chrono::steady_clock::now();
            engine::Node* result = e.reducer.reduce(e.graph.programTerm, normalOrder);
            auto end = std::chrono::steady_clock::now();
            double elapsed = std::chrono::duration<double>(end - start).count();
            state.SetIterationTime(elapsed);
            seconds += elapsed;
            steps += e.reducer.stepCount;
            reductions += e.reducer.reductionCount;
            liveNodes = e.graph.objectCount;
            bytes = e.graph.bytesInUse();
            benchmark::DoNotOptimize(result);
            e.graph.releaseTerm(result);
        });
    }
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.counters["reductions"] = static_cast<double>(reductions) / static_cast<double>(state.iterations());
    state.counters["steps_per_s"] = static_cast<double>(steps) / seconds;
    state.counters["reductions_per_s"] = static_cast<double>(reductions) / seconds;
    state.counters["nodes_at_end"] = static_cast<double>(liveNodes);
    state.counters["bytes_per_node_at_end"] = static_cast<double>(bytes) / static_cast<double>(liveNodes);
}

void BM_PowerNormal(benchmark::State& state) {
    reduction(state, powerProgram(static_cast<int>(state.range(0))), true, -1);
}
void BM_PowerApplicative(benchmark::State& state) {
    reduction(state, powerProgram(static_cast<int>(state.range(0))), false, -1);
}
// Normal order: 6! in full, 4,600,980 steps and 214,447 reductions.
void BM_FactorialNormal(benchmark::State& state) { reduction(state, factorialProgram(6), true, -1); }
// Applicative order evaluates the fixed point without end: bounded by steps.
void BM_FactorialApplicative(benchmark::State& state) { reduction(state, factorialProgram(6), false, 2'000'000); }

BENCHMARK(BM_PowerNormal)->Arg(12)->UseManualTime()->Unit(benchmark::kMillisecond);
// 2,147,385,339 steps, about 45 s: run once.
BENCHMARK(BM_PowerNormal)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PowerApplicative)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorialNormal)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FactorialApplicative)->UseManualTime()->Unit(benchmark::kMillisecond);

// A compiled file of `nodes` nodes: a declaration and a program whose body is
// a balanced tree of combinations over variables, free variables and
// pointers to the declaration, under two abstractions.
std::string largeFile(int nodes) {
    std::string out;
    out.reserve(static_cast<std::size_t>(nodes) * 20);
    int next = 1;
    out += "@ADR " + std::to_string(nodes) + "\n@DCL 1\n@DEC Two\n";
    const int two = next;
    for (const char* line :
         {" #@ABS f\n.\n", " #@ABS x\n.\n", " #@COM (\n", " #@VAR f\n", " #@COM (\n", " #@VAR f\n", " #@VAR x\n"})
        out += std::to_string(next++) + line;
    out += ")\n)\n)\n)\n";
    out += "@PRG\n";
    out += std::to_string(next++) + " #@ABS f\n.\n";
    out += std::to_string(next++) + " #@ABS x\n.\n";
    // Remaining nodes form a tree written depth first: an explicit stack of
    // how many nodes each pending subtree holds (always odd).
    int remaining = nodes - (next - 1);
    if (remaining % 2 == 0) {
        out += std::to_string(next++) + " #@ANY pad\n";  // keep the count exact: pad on the left of a combination
        --remaining;
    }
    std::vector<int> pending{remaining};
    std::vector<int> closers;
    int leaf = 0;
    while (!pending.empty()) {
        int size = pending.back();
        pending.pop_back();
        if (size == 1) {
            const char* kinds[] = {" #@VAR f\n", " #@VAR x\n", " #@ANY y\n"};
            if (leaf % 4 == 3)
                out += std::to_string(next++) + " #@PTR " + std::to_string(two) + "\n";
            else
                out += std::to_string(next++) + kinds[leaf % 3];
            ++leaf;
            while (!closers.empty() && --closers.back() == 0) {
                out += ")\n";
                closers.pop_back();
            }
            continue;
        }
        out += std::to_string(next++) + " #@COM (\n";
        int left = ((size - 1) / 2) | 1;
        int right = size - 1 - left;
        if (right % 2 == 0) {
            left -= 2;
            right += 2;
        }
        pending.push_back(right);
        pending.push_back(left);
        closers.push_back(2);
    }
    out += ")\n)\n";
    return out;
}

void BM_LoadMillionNodes(benchmark::State& state) {
    const int nodes = 1'000'000;
    const std::string contents = largeFile(nodes);
    std::filesystem::path path = std::filesystem::temp_directory_path() / "qel-bench-million.vrk";
    std::ofstream(path, std::ios::binary) << contents;
    std::size_t bytes = 0;
    std::int32_t count = 0;
    for (auto _ : state) {
        std::atomic<std::uint64_t> maxSteps{10000};
        std::atomic<std::int32_t> stop{0};
        engine::RunControl control{maxSteps, stop};
        engine::TermGraph graph{control};
        control.maxObjects = -1;
        engine::LoadResult result = engine::loadProgram(path.string(), graph);
        if (!result.loaded)
            state.SkipWithError(("load failed: " + result.message).c_str());
        bytes = graph.bytesInUse();
        count = graph.objectCount;
        state.PauseTiming();
        graph.clear();
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    state.counters["nodes"] = count;
    state.counters["file_MB"] = static_cast<double>(contents.size()) / 1e6;
    state.counters["bytes_per_node"] = static_cast<double>(bytes) / count;
}
BENCHMARK(BM_LoadMillionNodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
