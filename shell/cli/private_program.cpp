// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/private_program.h"

#include "core/file_kinds.h"
#include "core/install_layout.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qel {
namespace {

// Names that a compile's messages and the run's lines show for the program.
constexpr const char* kStandardInputName = "stdin";

// The shared last step of the three compile functions: shows the messages, then writes the program
// into the folder and returns its path. Nothing comes back both when the compile failed and when
// the file could not be written; either way the user has been told on standard error, except for
// what an empty transcript leaves unsaid.
std::optional<std::string> writeCompiled(const vrk::MemoryCompile& result, const std::string& name, bool quiet,
                                         PrivateRunFolder& folder) {
    // A compile that reports success but yields no program counts as failed too, so an empty file
    // is never written.
    const bool failed = result.status != 0 || result.compiled.empty();
    if (failed || !quiet) {
        std::fputs(result.transcript.c_str(), stderr);
        std::fflush(stderr);
    }
    if (failed)
        return std::nullopt;
    std::string path = folder.Write(name, result.compiled);
    if (path.empty()) {
        std::fprintf(stderr, "qel: cannot write the compiled program into a temporary folder: %s\n",
                     folder.Error().c_str());
        return std::nullopt;
    }
    return path;
}

// Looks at the first four characters after any leading blanks and line ends, so "\n @ADR" is taken
// as compiled. Empty or blank text is not, and goes to the compiler.
bool isCompiledProgram(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && text.compare(start, 4, "@ADR") == 0;
}

vrk::Options optionsFor(const std::string& name, const PrivateCompile& compile) {
    vrk::Options options = compilerOptionsFrom(name, compile.settings);
    options.messageForm = compile.messageForm;
    return options;
}

}  // namespace

// The files are passed by name, without text, as definitions; the typed ones are joined to them
// under the same options before the term is compiled against the whole list.
std::optional<std::string> compileEvalProgram(const std::string& term, const std::vector<std::string>& files,
                                              const PrivateCompile& compile, PrivateRunFolder& folder,
                                              const TypedDefinitions& typed) {
    const vrk::Options options = optionsFor(vrk::kTermName, compile);
    std::vector<vrk::RootSource> definitions;
    for (const std::string& file : files)
        definitions.push_back({file, std::nullopt, vrk::RootSource::Role::Definitions});
    definitions = withTypedDefinitions(std::move(definitions), typed, options);
    return writeCompiled(vrk::compileTerm(term, definitions, options, compilerStandardDirs()), "eval.vrk",
                         compile.quiet, folder);
}

std::optional<std::string> compileStandardInput(std::string text, const PrivateCompile& compile,
                                                PrivateRunFolder& folder) {
    // A program that is already compiled is written out as it came, with no compile and no
    // messages. This test has to come before the text is moved into the compiler's source below.
    if (isCompiledProgram(text)) {
        std::string path = folder.Write("stdin.vrk", text);
        if (path.empty())
            std::fprintf(stderr, "qel: cannot write the program into a temporary folder: %s\n", folder.Error().c_str());
        return path.empty() ? std::nullopt : std::optional(path);
    }
    const vrk::MemoryCompile result =
        vrk::compileInMemory({vrk::RootSource{kStandardInputName, std::move(text), vrk::RootSource::Role::Program}},
                             optionsFor(kStandardInputName, compile), compilerStandardDirs());
    return writeCompiled(result, "stdin.vrk", compile.quiet, folder);
}

// The folder part is cut off first, because the result names a file inside the private folder;
// then the ending for a lambda program is swapped for that of a compiled one.
std::string compiledNameFor(const std::string& source) {
    return file_kinds::swapInName(source.substr(file_kinds::nameStart(source)), file_kinds::kLambdaProgram,
                                  file_kinds::kCompiledProgram);
}

std::optional<std::string> compileSourceFile(const std::string& source, const PrivateCompile& compile,
                                             PrivateRunFolder& folder) {
    const vrk::MemoryCompile result =
        vrk::compileInMemory({vrk::RootSource{source, std::nullopt, vrk::RootSource::Role::Program}},
                             optionsFor(source, compile), compilerStandardDirs());
    return writeCompiled(result, compiledNameFor(source), compile.quiet, folder);
}

std::optional<std::string> reasonToRunPrivately(const std::string& source) {
    std::error_code error;
    // Made absolute first, because a bare file name has an empty parent path; this way its folder
    // is the current directory. A path that cannot be resolved is treated like a folder that
    // cannot be written.
    const fs::path folder = fs::absolute(source, error).parent_path();
    if (error || ::access(folder.c_str(), W_OK) != 0)
        return "its folder cannot be written";
    const layout::InstallLayout& installed = layout::current();
    if (installed.kind == layout::InstallLayout::Kind::Prefix) {
        // Both paths are resolved through symbolic links and "..", so an example reached by
        // another route is still recognised.
        const fs::path examples = fs::weakly_canonical(installed.examples, error);
        const fs::path real = fs::weakly_canonical(folder, error);
        // Compares whole path components: with examples at /p/examples, the folder /p/examples/a
        // reaches the end of the examples path and matches, while /p/examples2 differs at its last
        // component and does not.
        const auto [end, unused] = std::mismatch(examples.begin(), examples.end(), real.begin(), real.end());
        if (!error && end == examples.end())
            return "it is one of the installed examples";
    }
    return std::nullopt;
}

}  // namespace qel
