// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/private_program.h"

#include <cstdio>

namespace qel {
namespace {

// Names that a compile's messages and the run's lines show for the program.
constexpr const char* kStandardInputName = "stdin";

std::optional<std::string> writeCompiled(const vrk::MemoryCompile& result, const std::string& name, bool quiet,
                                         PrivateRunFolder& folder) {
    const bool failed = result.status != 0 || result.compiled.empty();
    if (failed || !quiet) {
        std::fputs(result.transcript.c_str(), stderr);
        std::fflush(stderr);
    }
    if (failed)
        return std::nullopt;
    std::string path = folder.Write(name, result.compiled);
    if (path.empty()) {
        std::fprintf(stderr, "qel: cannot write the compiled program into a temporary folder\n");
        return std::nullopt;
    }
    return path;
}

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
    if (isCompiledProgram(text)) {
        std::string path = folder.Write("stdin.vrk", text);
        if (path.empty())
            std::fprintf(stderr, "qel: cannot write the program into a temporary folder\n");
        return path.empty() ? std::nullopt : std::optional(path);
    }
    const vrk::MemoryCompile result =
        vrk::compileInMemory({vrk::RootSource{kStandardInputName, std::move(text), vrk::RootSource::Role::Program}},
                             optionsFor(kStandardInputName, compile), compilerStandardDirs());
    return writeCompiled(result, "stdin.vrk", compile.quiet, folder);
}

}  // namespace qel
