// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/evaluation.h"

#include "core/file_kinds.h"
#include "core/run_console.h"
#include "runs/memory_compile.h"
#include "runs/project_build.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace qel {
namespace {

constexpr std::string_view kDefineWord = "define";

// Bytes from 0x80 up count as part of a name, so a multi-byte UTF-8 character is not split. The
// parameter is unsigned because std::isalnum is undefined for negative values other than EOF.
bool isNameByte(unsigned char c) { return c == '_' || c >= 0x80 || std::isalnum(c); }

// Characters of UTF-8 `text` before byte offset `bytes`.
int charactersBefore(const std::string& text, std::size_t bytes) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so each character counts once, at
    // its lead byte. For "aéb" and an offset of 3 the bytes are a, C3 and A9, which gives 2. An
    // offset past the end counts the whole text.
    int count = 0;
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

// Typed text, not a file: the term or a typed definition.
bool isTyped(const vrk::Message& message) {
    // Typed definitions are recognised by the beginning of their source name, which
    // typedSourceName gives for an empty name.
    return message.file == vrk::kTermName || message.file.starts_with(typedSourceName({}));
}

// A message as the compiler writes it; typed text is named without quotes.
std::string messageLine(const vrk::Message& message) {
    // A file message reads like 'a.vrk' (1,5): error: text, and ends with a line feed. Any kind
    // other than Error is written as a warning.
    const std::string name = isTyped(message) ? message.file : "'" + message.file + "'";
    return name + " (" + std::to_string(message.pos.line) + "," + std::to_string(message.pos.column) +
           "): " + (message.kind == vrk::Message::Kind::Error ? "error" : "warning") + ": " + message.text + "\n";
}

std::string messageLines(const vrk::MemoryCompile& result) {
    std::string text;
    for (const vrk::Message& message : result.messages)
        text += messageLine(message);
    return text;
}

// The compile's summary: the last line of its transcript.
std::string lastLine(const std::string& text) {
    // Line feeds at the end are passed over first. In "one\ntwo\n\n" the last other byte is at 6
    // and the line feed before it at 3, so the 3 bytes from 4 on, "two", are returned. Text of
    // line feeds alone gives an empty string.
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    const std::size_t newline = text.rfind('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end + 1 - start);
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // The second search cannot fail, as the first one has already found a byte that is not blank.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Without a separator the search gives npos, and adding 1 wraps to 0, so the whole path is
// returned.
std::string fileName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// The workspace's console as a run from the evaluation line writes to it:
// below what is there, and without the run's banner, its "Strategy:" and
// "Interpreting..." lines and its "Retranslating..." line, so that the answer
// is the result, its retranslation, the statistics line and any note.
class TranscriptConsole final : public RunConsole {
public:
    explicit TranscriptConsole(std::shared_ptr<RunConsole> console) : m_console(std::move(console)) {}

    // Suppressed text is reported with its full size, as if it had been written, while writeString
    // reports 0 for it.
    int consolePrintf(std::string_view text) override {
        return shown(text) ? m_console->consolePrintf(text) : int(text.size());
    }
    int writeString(std::string_view text) override { return shown(text) ? m_console->writeString(text) : 0; }
    void openOutputFile(const std::string& path) override { m_console->openOutputFile(path); }
    void closeOutputFile() override { m_console->closeOutputFile(); }
    std::string takeOutputFileError() override { return m_console->takeOutputFileError(); }
    // The transcript is never cleared by a run: clear() keeps its default.

private:
    // Called on the run's thread only.
    bool shown(std::string_view text) {
        // Everything up to and including the "Interpreting..." line is held back, and after it
        // only the "Retranslating..." line. Each text is compared as a whole, so the run must
        // write these lines in one call each, line feed included.
        if (!m_answering) {
            m_answering = text == "Interpreting...\n";
            return false;
        }
        return text != "Retranslating...\n";
    }

    std::shared_ptr<RunConsole> m_console;
    bool m_answering = false;
};

// A null console or an empty text is ignored here, so the callers need not test for either.
void say(const std::shared_ptr<RunConsole>& console, const std::string& text) {
    if (console && !text.empty())
        console->consolePrintf(text);
}

// Gives the definitions back as plain lines, in their order and without the names; evaluateLine
// works out the names again from such lines on the next call.
std::vector<std::string> linesOf(const TypedDefinitions& typed) {
    std::vector<std::string> lines;
    lines.reserve(typed.size());
    for (const auto& entry : typed)
        lines.push_back(entry.second);
    return lines;
}

// The settings are read for the name of the first source, or for the term's own name when there is
// none.
vrk::Options optionsFor(const std::vector<vrk::RootSource>& sources) {
    return compilerOptionsFromSettings(sources.empty() ? std::string(vrk::kTermName) : sources.front().displayName);
}

EvaluationOutcome runTerm(CProjectBuild& build, const std::shared_ptr<RunConsole>& console, const std::string& term,
                          const std::vector<vrk::RootSource>& sources, const TypedDefinitions& typed) {
    EvaluationOutcome outcome;
    const vrk::Options options = optionsFor(sources);
    // The term is compiled against the sources with the typed definitions worked in, under the
    // same options for both steps.
    const vrk::MemoryCompile result = vrk::compileTerm(term, withTypedDefinitions(sources, typed, options), options,
                                                       compilerStandardDirs());
    auto folder = std::make_shared<PrivateRunFolder>();
    // An empty path stands for two failures, a compile that failed and a file that could not be
    // written; the status tells them apart below.
    const std::string compiled = result.status == 0 ? folder->Write("eval.vrk", result.compiled) : std::string();
    if (compiled.empty()) {
        say(console, result.status == 0 ? std::string("The evaluation could not write its compiled program.\n")
                                        : evaluationMessages(term, result));
        outcome.error = firstTermError(term, result);
        return outcome;
    }
    // The folder goes when the run is over and the callback is released.
    outcome.started = build.StartExecution(
        compiled, [folder] {}, messageLines(result),
        console ? std::make_shared<TranscriptConsole>(console) : nullptr);
    return outcome;
}

EvaluationOutcome define(const std::shared_ptr<RunConsole>& console, const std::string& line,
                         const std::vector<vrk::RootSource>& sources, const TypedDefinitions& before) {
    EvaluationOutcome outcome;
    const std::string name = definedName(line);
    if (name.empty()) {
        say(console, "A definition needs a name that begins with _, as in define _twice = ~f x. f (f x)\n");
        // The place is where the name should begin: "define" fills columns 1 to 6 and a blank
        // column 7, which makes it 6 + 2 = 8, with a length of 1.
        outcome.error = {int(kDefineWord.size()) + 2, 1};
        return outcome;
    }
    // The new set is a separate value. If the compile fails, outcome.definitions stays unset and
    // the caller's definitions remain in force.
    const TypedDefinitions typed = withDefinition(before, name, line);
    const vrk::Options options = optionsFor(sources);
    // The definition is compiled with everything else a term sees, by naming it.
    const vrk::MemoryCompile result =
        vrk::compileTerm(name, withTypedDefinitions(sources, typed, options), options, compilerStandardDirs());
    if (result.status != 0) {
        // The compiled term is only the name, so messages about the typed line carry the
        // definition's source name. Passing that name puts carets and error place on this line; an
        // error in another definition is still listed, but leaves the column at 0.
        say(console, evaluationMessages(line, result, typedSourceName(name)));
        outcome.error = firstTermError(line, result, typedSourceName(name));
        return outcome;
    }
    // The earlier set is searched, because the new one holds the name in either case.
    const bool again = std::any_of(before.begin(), before.end(), [&](const auto& e) { return e.first == name; });
    say(console, messageLines(result) + (again ? "redefined " : "defined ") + name + "\n");
    outcome.definitions = linesOf(typed);
    return outcome;
}

// Builds the answer to :defs: the typed lines as they were entered, then one line saying which
// other definitions a term sees.
std::string listing(const TypedDefinitions& typed, const std::vector<vrk::RootSource>& sources) {
    std::string text;
    for (const auto& entry : typed)
        text += entry.second + "\n";
    if (typed.empty())
        text += "No definitions typed here yet; define _name = term adds one.\n";
    return text + "Terms here also see the definitions of " +
           (sources.empty() ? std::string("the standard library") : fileName(sources.front().displayName)) + ".\n";
}

EvaluationOutcome forget(const std::shared_ptr<RunConsole>& console, const std::string& name,
                         const TypedDefinitions& typed) {
    EvaluationOutcome outcome;
    if (name.empty()) {
        say(console, typed.empty() ? std::string("Nothing to forget.\n")
                                   : "forgot " + std::to_string(typed.size()) + " definition(s)\n");
        // An empty list is set, not left out: it tells the caller that no definitions remain,
        // while an unset value means that nothing changed. With nothing typed the value stays
        // unset.
        if (!typed.empty())
            outcome.definitions.emplace();
        return outcome;
    }
    TypedDefinitions kept = typed;
    std::erase_if(kept, [&](const auto& entry) { return entry.first == name; });
    // An unchanged size means that no entry had this name, so the definitions are not reported as
    // changed.
    if (kept.size() == typed.size()) {
        say(console, name + " is no definition typed here (:defs lists them)\n");
        return outcome;
    }
    say(console, "forgot " + name + "\n");
    outcome.definitions = linesOf(kept);
    return outcome;
}

EvaluationOutcome command(const std::shared_ptr<RunConsole>& console, const std::string& line,
                          const std::vector<vrk::RootSource>& sources, const TypedDefinitions& typed) {
    // For ":forget  _a " the name is ":forget" and the trimmed argument "_a". Without a blank the
    // position is npos, so the whole line is the name and the argument is empty. The argument is
    // not split further: ":forget _a _b" looks for one definition called "_a _b".
    const std::size_t space = line.find_first_of(" \t");
    const std::string name = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : trimmed(line.substr(space));
    if (name == ":defs")
        say(console, listing(typed, sources));
    else if (name == ":forget")
        return forget(console, argument, typed);
    else if (name == ":help")
        say(console, kEvalLineHelp);
    else
        say(console, "unknown command " + name + " (:help lists the commands)\n");
    // The default outcome says that no run was started and no definition changed; of the commands
    // only :forget can return something else.
    return {};
}

}  // namespace

std::vector<vrk::RootSource> evaluationSources(const std::string& editorPath,
                                               const std::optional<std::string>& editorText) {
    if (!editorText || editorPath.empty())
        return {};
    if (!file_kinds::nameContains(editorPath, file_kinds::kLambdaProgram) &&
        !file_kinds::nameContains(editorPath, ".lcl"))
        return {};
    // The source carries the text handed in, so edits not yet saved count as well.
    return {vrk::RootSource{editorPath, *editorText, vrk::RootSource::Role::Definitions}};
}

// ---- compile errors ----

TermErrorPlace firstTermError(const std::string& line, const vrk::MemoryCompile& result,
                              const std::string& lineSource) {
    for (const vrk::Message& message : result.messages) {
        if (message.file != lineSource || message.kind != vrk::Message::Kind::Error)
            continue;
        // Message columns count bytes from 1. They are raised to at least 1 and limited to the
        // line's length, so an error at the end of the line stays in range. Only the column is
        // used, as a typed line is a single line.
        std::size_t start = std::min<std::size_t>(line.size(), std::size_t(std::max(1, message.pos.column) - 1));
        std::size_t end = start;
        while (end < line.size() && isNameByte(static_cast<unsigned char>(line[end])))
            ++end;
        TermErrorPlace place;
        // Byte offsets become characters here. For "é foo" and message column 4, start is 3 and
        // end is 6; 2 characters come before the start and 5 before the end, so the column is 3
        // and the length 3. Where no name begins, the length is still 1.
        place.column = charactersBefore(line, start) + 1;
        place.length = std::max(1, charactersBefore(line, end) - charactersBefore(line, start));
        return place;
    }
    return {};
}

std::string evaluationMessages(const std::string& line, const vrk::MemoryCompile& result,
                               const std::string& lineSource) {
    // Under "> LINE": two columns in.
    std::string carets;
    for (const vrk::Message& message : result.messages) {
        if (message.file != lineSource)
            continue;
        // For "é foo" and message column 4 this is 2 + 2 = 4, the place of the f below "> é foo".
        // Warnings get a caret too.
        const std::size_t column =
            2 + std::size_t(charactersBefore(line, std::size_t(std::max(1, message.pos.column) - 1)));
        // The string only grows, so a message further left does not cut off a caret already set,
        // and two messages at one place share a caret.
        if (carets.size() <= column)
            carets.resize(column + 1, ' ');
        carets[column] = '^';
    }
    return (carets.empty() ? std::string() : carets + "\n") + messageLines(result) + lastLine(result.transcript) +
           "\n";
}

// ---- the evaluation line ----

EvaluationOutcome evaluateLine(CProjectBuild& build, const std::shared_ptr<RunConsole>& console,
                               const std::string& line, const std::vector<vrk::RootSource>& sources,
                               const std::vector<std::string>& definitions) {
    // The echo comes before any answer, because the carets of evaluationMessages are placed to
    // stand under it.
    say(console, "> " + line + "\n");
    const TypedDefinitions typed = typedDefinitions(definitions);
    // A leading colon is tested first, then a definition; whatever is left is taken as a term, and
    // only that branch uses the build to start a run.
    if (line.starts_with(':'))
        return command(console, line, sources, typed);
    if (isDefineLine(line))
        return define(console, line, sources, typed);
    return runTerm(build, console, line, sources, typed);
}

}  // namespace qel
