// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/test_compile.h"

#include "compiler/parser.h"
#include "core/file_access.h"
#include "core/file_kinds.h"

#include <cstring>
#include <sstream>
#include <system_error>

namespace vrk {
namespace fs = std::filesystem;

namespace {

// Why a test file could not be read, in the words the compiler uses for sources.
std::string readFailure(const qel::files::ReadResult& file) {
    using qel::files::ReadStatus;
    switch (file.status) {
    case ReadStatus::Ok: break;
    case ReadStatus::NotFound: return "file not found";
    case ReadStatus::NotRegular: return "cannot open the file: not a regular file";
    case ReadStatus::CannotOpen: return std::string("cannot open the file: ") + std::strerror(file.error);
    case ReadStatus::TooLarge: return "file larger than " + std::to_string(kMaxTestFileBytes >> 20) + " MB";
    case ReadStatus::ReadFailed: return std::string("cannot read the file: ") + std::strerror(file.error);
    case ReadStatus::OutOfMemory: return "out of memory";
    }
    return {};
}

// The span's text ends with the check's term, so what the compiler found at
// the end of its text is the end of the check.
Message endOfTheCheck(Message message) {
    constexpr std::string_view fileEnd = "the end of the file";
    if (const std::size_t at = message.text.find(fileEnd); at != std::string::npos)
        message.text.replace(at, fileEnd.size(), "the end of the check");
    return message;
}

// Reads `text` with the lexer and the parser only, as a term when `asTerm`,
// and reports its errors under `name`.
void parseOnly(const std::string& text, bool asTerm, const std::string& name, Diagnostics& diagnostics) {
    std::vector<Message> messages;
    std::ostringstream unused;
    Diagnostics read(unused, false);
    read.recordInto(&messages);
    try {
        TokenStream tokens(text, name, read);
        if (asTerm)
            tokens.startWith(Token{Tok::KwProgram, "program", {1, 1}});
        TermArena arena;
        parse(tokens, name, arena, read);
    } catch (const TooManyErrors&) {
    }
    for (const Message& message : messages) {
        if (message.kind != Message::Kind::Error)
            continue;
        const Message shown = asTerm ? endOfTheCheck(message) : message;
        diagnostics.error(name, shown.pos, shown.text);
    }
}

class TestCompiler {
public:
    TestCompiler(const TestSource& source, const Options& options, const std::vector<fs::path>& standardDirs,
                 Diagnostics& diagnostics)
        : m_source(source),
          m_options(options),
          m_standardDirs(standardDirs),
          m_diag(diagnostics),
          m_placedAt(source.placedAt.empty() ? source.name : source.placedAt),
          // The checks' terms are compiled under a name of their own, which no
          // file has, and their messages are then given the test file's name.
          m_termName(m_placedAt + "#check") {}

    TestCompile run() {
        const int errorsBefore = m_diag.errorCount();
        std::optional<std::string> text = m_source.text ? m_source.text : readTestFile(m_source.name, m_diag);
        if (!text)
            return std::move(m_result);
        try {
            m_result.file = scanTestFile(std::move(*text), m_source.name, m_diag);
            m_programRoots = includedPrograms();
            m_result.definitionsCompiled = compileDefinitions();
            if (m_result.definitionsCompiled)
                compileChecks();
        } catch (const TooManyErrors&) {
        }
        m_result.compiled = m_diag.errorCount() == errorsBefore;
        if (!m_result.definitionsCompiled)
            m_result.checks.clear();
        return std::move(m_result);
    }

private:
    // The program files the test file includes, read for their definitions
    // before the test file itself, so that the include finds them read and
    // their programs do not count.
    std::vector<RootSource> includedPrograms() const {
        std::vector<RootSource> roots;
        std::error_code ec;
        for (const std::string& name : m_result.file.includes) {
            if (!qel::file_kinds::nameContains(name, qel::file_kinds::kLambdaProgram))
                continue;
            std::vector<fs::path> places{fs::path(m_placedAt).parent_path() / name};
            for (const auto* dirs : {&m_options.libraryDirs, &m_standardDirs})
                for (const fs::path& dir : *dirs)
                    places.push_back(dir / name);
            if (fs::path(name).is_absolute())
                places = {fs::path(name)};
            for (const fs::path& place : places)
                if (fs::is_regular_file(place, ec)) {
                    roots.push_back({place.generic_string(), std::nullopt, RootSource::Role::Definitions});
                    break;
                }
        }
        return roots;
    }

    MemoryCompile compileWithTerm(std::string termText, bool fcWarning) const {
        std::vector<RootSource> roots{{m_termName, std::move(termText), RootSource::Role::Term}};
        roots.insert(roots.end(), m_programRoots.begin(), m_programRoots.end());
        roots.push_back({m_placedAt, m_result.file.definitions, RootSource::Role::Definitions});
        Options options = m_options;
        options.fcCode = options.fcCode && fcWarning;
        return compileInMemory(roots, options, m_standardDirs);
    }

    void forward(const Message& message, const std::string& file, SourcePos pos) {
        if (message.kind == Message::Kind::Error)
            m_diag.error(file, pos, message.text);
        else
            m_diag.warning(file, pos, message.text);
    }

    // The includes and defines, with a term that says nothing in place of a
    // check.  False when they could not be compiled.
    bool compileDefinitions() {
        const MemoryCompile compile = compileWithTerm("~x. x", true);
        for (const Message& message : compile.messages) {
            const bool own = message.file == m_termName || message.file == m_placedAt;
            forward(message, own ? m_source.name : message.file, message.pos);
        }
        return compile.status == 0;
    }

    void compileChecks() {
        for (const CheckItem& check : m_result.file.checks) {
            m_result.checks.emplace_back();
            CompiledCheck& compiled = m_result.checks.back();
            compiled.term = compileSpan(check.term, compiled.error);
            if (check.relation == CheckRelation::Equal)
                compiled.expected = compileSpan(check.expected, compiled.error);
            if (compiled.error) {
                compiled.term.clear();
                compiled.expected.clear();
            }
        }
    }

    // The compiled program whose term is the span's text; empty after errors,
    // the first of which goes into `error` unless it holds one.  Only the
    // messages about the span are reported: those about the definitions were
    // reported once already.
    std::string compileSpan(const TextSpan& span, std::optional<Message>& error) {
        MemoryCompile compile = compileWithTerm(onlySpan(m_result.file.text, span), false);
        bool reported = false;
        for (const Message& message : compile.messages) {
            if (message.file != m_termName)
                continue;
            // The program's own place is that of the word that stands for
            // "program" before the term, which the test file does not have.
            const bool programPlace = message.pos.line == 1 && message.pos.column == 1;
            Message placed = endOfTheCheck(message);
            placed.file = m_source.name;
            placed.pos = programPlace ? span.pos : message.pos;
            if (placed.kind == Message::Kind::Error && !error)
                error = placed;
            reported |= placed.kind == Message::Kind::Error;
            forward(placed, placed.file, placed.pos);
        }
        if (compile.status == 0 && !compile.compiled.empty())
            return std::move(compile.compiled);
        if (!reported) {
            const Message placed{Message::Kind::Error, m_source.name, span.pos, "the check could not be compiled"};
            if (!error)
                error = placed;
            forward(placed, placed.file, placed.pos);
        }
        return {};
    }

    const TestSource& m_source;
    const Options& m_options;
    const std::vector<fs::path>& m_standardDirs;
    Diagnostics& m_diag;
    const std::string m_placedAt;
    const std::string m_termName;
    std::vector<RootSource> m_programRoots;
    TestCompile m_result;
};

}  // namespace

std::optional<std::string> readTestFile(const std::string& name, Diagnostics& diagnostics) {
    qel::files::ReadResult file = qel::files::readRegularFile(name, kMaxTestFileBytes);
    if (file.status == qel::files::ReadStatus::Ok)
        return std::move(file.bytes);
    diagnostics.error(name, {1, 1}, "cannot read the test file: " + readFailure(file));
    return std::nullopt;
}

std::vector<std::string> errorLines(const std::vector<Message>& messages, MessageForm form) {
    std::vector<std::string> lines;
    for (const Message& message : messages)
        if (message.kind == Message::Kind::Error)
            lines.push_back(messageLine(form, message.file, message.pos, "error", message.text));
    return lines;
}

bool parseTestFile(const TestFile& file, const std::string& name, Diagnostics& diagnostics) {
    const int errorsBefore = diagnostics.errorCount();
    parseOnly(file.definitions, false, name, diagnostics);
    for (const CheckItem& check : file.checks) {
        parseOnly(onlySpan(file.text, check.term), true, name, diagnostics);
        if (check.relation == CheckRelation::Equal)
            parseOnly(onlySpan(file.text, check.expected), true, name, diagnostics);
    }
    return diagnostics.errorCount() == errorsBefore;
}

TestCompile compileTestFile(const TestSource& source, const Options& options, const std::vector<fs::path>& standardDirs,
                            Diagnostics& diagnostics) {
    return TestCompiler(source, options, standardDirs, diagnostics).run();
}

}  // namespace vrk
