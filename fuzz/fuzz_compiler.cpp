// SPDX-License-Identifier: GPL-3.0-or-later
// The compiler on any source text: it ends with one of its statuses, and a
// compiled program it writes always loads.
#include "compiled_loads.h"
#include "compiler/compiler.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// files; the directory is made once, on the first call.
const fs::path& folder() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("qel-fuzz-compiler-" + std::to_string(::getpid()));
        fs::create_directories(p);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder(), ignored);
        });
        return p;
    }();
    return path;
}

// Binary mode keeps the bytes as written; a file that can't be opened gives an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path source = folder() / "main.lcp";
    const fs::path output = folder() / "main.vrk";
    std::error_code ignored;
    // Every input reuses the same two paths, so a program left by an earlier input would otherwise
    // pass the exists check below and be tested as this one's.
    fs::remove(output, ignored);
    // The temporary stream closes at the end of this statement, so the source is flushed before
    // the compiler reads it.
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    vrk::Options options;
    options.source = source.string();
    // Taking the mode from the size makes a saved input replay the same way: 4 bytes optimize, 5
    // do not.
    options.optimize = size % 2 == 0;
    std::ostringstream messages;
    const int status = vrk::compile(options, {QEL_FUZZ_LIBRARY_DIR}, messages);
    if (status < 0 || status > 2)
        std::abort();
    // A source the compiler turns down is an ordinary outcome, not a failure.
    if (status != vrk::kWritten || !fs::exists(output))
        return 0;

    if (!qel::fuzz::compiledProgramLoads(readAll(output)))
        std::abort();
    return 0;
}
