// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for the compiler's tests: a scratch folder, a compile of source text
// with the messages captured, and the message lines of a compile.

#include "compiler/compiler.h"
// Relative, as in the engine tests' helpers.
#include "../support/scratch_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vrk::testing {

using qel::testing::ScratchFolder;

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

struct CompileResult {
    int status = -1;
    std::string messages;  // everything the compiler wrote
    std::string compiled;  // the .vrk text, empty when none was written
    std::string vrkPath;
};

// The standard library of the source tree.
inline std::vector<std::filesystem::path> sourceLibrary() { return {VRK_TEST_LIBRARY_DIR}; }

inline CompileResult compileFile(const std::string& path, Options options = {},
                                 std::vector<std::filesystem::path> standardDirs = sourceLibrary()) {
    CompileResult result;
    options.source = path;
    std::ostringstream out;
    result.status = compile(options, standardDirs, out);
    result.messages = out.str();
    result.vrkPath = outputPathFor(path);
    if (exists(result.vrkPath))
        result.compiled = readFile(result.vrkPath);
    return result;
}

// Writes `source` as main.lcp in `folder` and compiles it.
inline CompileResult compileText(const ScratchFolder& folder, const std::string& source, Options options = {}) {
    return compileFile(folder.write("main.lcp", source), options);
}

// The lines of `text` that carry an error or warning.
inline std::vector<std::string> diagnosticLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("): error: ") != std::string::npos || line.find("): warning: ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

}  // namespace vrk::testing
