// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for the compiler's tests: a scratch folder, a compile of source text
// with the messages captured, and the message lines of a compile.

#include "compiler/compiler.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace vrk::testing {

class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<int> serial{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("vrk-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string write(const std::string& name, const std::string& contents) const {
        std::filesystem::path file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file.string();
    }
    std::string path(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& root() const { return m_path; }

private:
    std::filesystem::path m_path;
};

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
