// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/evaluation.h"

#include "core/file_kinds.h"
#include "core/run_console.h"
#include "runs/memory_compile.h"
#include "runs/project_build.h"

#include <cctype>
#include <memory>

namespace qel {
namespace {

bool isNameByte(unsigned char c) { return c == '_' || c >= 0x80 || std::isalnum(c); }

// Characters of UTF-8 `text` before byte offset `bytes`.
int charactersBefore(const std::string& text, std::size_t bytes) {
    int count = 0;
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

bool isAboutTerm(const vrk::Message& message) { return message.file == vrk::kTermName; }

// A message as the compiler writes it; the term is named without quotes.
std::string messageLine(const vrk::Message& message) {
    const std::string name = isAboutTerm(message) ? message.file : "'" + message.file + "'";
    return name + " (" + std::to_string(message.pos.line) + "," + std::to_string(message.pos.column) +
           "): " + (message.kind == vrk::Message::Kind::Error ? "error" : "warning") + ": " + message.text + "\n";
}

// The compile's summary: the last line of its transcript.
std::string lastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    const std::size_t newline = text.rfind('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end + 1 - start);
}

}  // namespace

std::vector<vrk::RootSource> evaluationSources(const std::string& editorPath,
                                               const std::optional<std::string>& editorText) {
    if (!editorText || editorPath.empty())
        return {};
    if (!file_kinds::nameContains(editorPath, file_kinds::kLambdaProgram) &&
        !file_kinds::nameContains(editorPath, ".lcl"))
        return {};
    return {vrk::RootSource{editorPath, *editorText, vrk::RootSource::Role::Definitions}};
}

TermErrorPlace firstTermError(const std::string& term, const vrk::MemoryCompile& result) {
    for (const vrk::Message& message : result.messages) {
        if (!isAboutTerm(message) || message.kind != vrk::Message::Kind::Error)
            continue;
        std::size_t start = std::min<std::size_t>(term.size(), std::size_t(std::max(1, message.pos.column) - 1));
        std::size_t end = start;
        while (end < term.size() && isNameByte(static_cast<unsigned char>(term[end])))
            ++end;
        TermErrorPlace place;
        place.column = charactersBefore(term, start) + 1;
        place.length = std::max(1, charactersBefore(term, end) - charactersBefore(term, start));
        return place;
    }
    return {};
}

std::string evaluationMessages(const std::string& term, const vrk::MemoryCompile& result) {
    std::string text;
    std::string carets;
    for (const vrk::Message& message : result.messages) {
        if (!isAboutTerm(message))
            continue;
        const std::size_t column =
            std::size_t(charactersBefore(term, std::size_t(std::max(1, message.pos.column) - 1)));
        if (carets.size() <= column)
            carets.resize(column + 1, ' ');
        carets[column] = '^';
    }
    if (!carets.empty())
        text += term + "\n" + carets + "\n";
    for (const vrk::Message& message : result.messages)
        text += messageLine(message);
    return text + lastLine(result.transcript) + "\n";
}

EvaluationOutcome evaluateTerm(CProjectBuild& build, RunConsole* console, const std::string& term,
                               const std::vector<vrk::RootSource>& sources) {
    EvaluationOutcome outcome;
    const std::string optionsSource = sources.empty() ? std::string(vrk::kTermName) : sources.front().displayName;
    const vrk::MemoryCompile result =
        vrk::compileTerm(term, sources, compilerOptionsFromSettings(optionsSource, build.LibraryFolders()),
                         compilerStandardDirs());
    auto folder = std::make_shared<PrivateRunFolder>();
    const std::string compiled = result.status == 0 ? folder->Write("eval.vrk", result.compiled) : std::string();
    if (compiled.empty()) {
        build.ClearConsole();
        if (console) {
            if (result.status == 0)
                console->consolePrintf("The evaluation could not write its compiled program.\n");
            else
                console->consolePrintf(evaluationMessages(term, result));
        }
        outcome.error = firstTermError(term, result);
        return outcome;
    }
    // The folder goes when the run is over and the callback is released.
    std::string warnings;
    for (const vrk::Message& message : result.messages)
        warnings += messageLine(message);
    outcome.started = build.StartExecution(
        compiled, [folder] {}, warnings);
    return outcome;
}

}  // namespace qel
