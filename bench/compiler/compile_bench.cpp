// SPDX-License-Identifier: GPL-3.0-or-later
// Compile speed: a generated source of about 10 MB with 100,000 definitions,
// read, resolved and written as a compiled program.

#include "compiler/compiler.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Each definition uses two earlier ones, so sharing matters and no cycle arises.
std::string generatedSource(int definitions) {
    // Needs at least one definition, since the closing line names _d(definitions - 1).
    std::string text;
    // With five-digit numbers a definition line is at most 100 bytes, so 104 each leaves room for
    // the header and the last line without regrowing the string.
    text.reserve(static_cast<std::size_t>(definitions) * 104);
    text += "// generated for the compile benchmark\n";
    text += "define _d0 = ~f x. f x\n";
    for (int i = 1; i < definitions; ++i) {
        const std::string n = std::to_string(i);
        const std::string a = "_d" + std::to_string(i - 1);
        // Definition 7 uses _d6 and _d3; definitions 1 and 2 use the same earlier one twice.
        const std::string b = "_d" + std::to_string(i / 2);
        text += "define _d" + n + " = ~f x y. f (" + a + " f x) (~z. z y (" + b +
                " z)) ((~w. w w) y x) 'a note on the line'\n";
    }
    // Starting from the last definition, the i - 1 links reach back to _d0, so no definition is
    // left unused.
    text += "program _d" + std::to_string(definitions - 1) + " (~a. a)\n";
    return text;
}

class GeneratedProgram {
public:
    GeneratedProgram() {
        // The process id keeps the folders of simultaneous runs apart.
        m_folder = std::filesystem::temp_directory_path() / ("vrk-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        m_source = (m_folder / "big.lcp").string();
        std::string text = generatedSource(100000);
        m_bytes = text.size();
        // The temporary stream is closed at the end of this statement, so the source is flushed
        // before a compile opens it.
        std::ofstream(m_source, std::ios::binary) << text;
    }
    ~GeneratedProgram() {
        // With an error code, a failed removal is reported there instead of thrown out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    const std::string& source() const { return m_source; }
    std::size_t bytes() const { return m_bytes; }

private:
    std::filesystem::path m_folder;
    std::string m_source;
    std::size_t m_bytes = 0;
};

const GeneratedProgram& program() {
    // Built on the first call and shared by later ones; its folder goes when the process exits
    // normally.
    static GeneratedProgram generated;
    return generated;
}

void BM_Compile100kDefinitions(benchmark::State& state) {
    vrk::Options options;
    // This first call generates and writes the source before the timed loop begins, which keeps
    // that work out of the figures.
    options.source = program().source();
    options.warnings = false;
    for (auto _ : state) {
        std::ostringstream out;
        int status = vrk::compile(options, {}, out);
        if (status != 0)
            state.SkipWithError(out.str().substr(0, 300).c_str());
    }
    state.counters["source_MB"] = static_cast<double>(program().bytes()) / 1e6;
    // Each iteration reads the whole source, so the total is iterations times its size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program().bytes()));
}

BENCHMARK(BM_Compile100kDefinitions)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
