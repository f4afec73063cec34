// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/repl.h"

#include "core/file_kinds.h"
#include "engine/run_options.h"
#include "platform/settings_reader.h"
#include "runs/memory_compile.h"
#include "shell/cli/command_line.h"
#include "shell/cli/line_reader.h"
#include "shell/cli/private_program.h"
#include "shell/cli/stop_signals.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace qel {
namespace {

namespace s = settings;

// Holds a session: reads a line, sorts it into a command, a definition or a term, and deals with
// it before reading the next. Files and typed definitions are tried by compiling them with those
// already held, and join the session's state only when that compile succeeds. A term is compiled
// with that state, then run with the starting options overlaid by the strategy, step limit and
// switches as the commands left them. Each compile, and the run after it, happens inside a
// LineScope that holds the signals and the private folder.
constexpr const char* kPrompt = "qel> ";

// Kept by hand in step with command(), which also takes :q for :quit.
constexpr const char* kHelp =
    "Type a term to evaluate it, or define _name = term to add a definition.\n"
    "  :load FILE                              add the definitions of a .lcp or .lcl file\n"
    "  :strategy normal|applicative|leftmost   the strategy of the runs that follow\n"
    "  :steps N                                their step limit\n"
    "  :decode on|off                          add the result's value (\"Value: 120\")\n"
    "  :trace on|off                           write the debug trace\n"
    "  :defs                                   the definitions a term can use\n"
    "  :help                                   this text\n"
    "  :quit                                   end (so does Ctrl+D); Ctrl+C stops a running term\n";

// Gives the same words that :strategy accepts. An enumerator added without a case here would be
// shown as "leftmost".
const char* strategyName(Strategy s) {
    switch (s) {
    case Strategy::NormalOrder: return "normal";
    case Strategy::ApplicativeOrder: return "applicative";
    case Strategy::LeftmostOutermost: break;
    }
    return "leftmost";
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Text that is all white space has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The declarations a compiled program names, in file order.
std::vector<std::string> declarationNames(const std::string& vrkPath) {
    // Only lines that start with "@DEC " count; the name is what follows those five characters.
    // The file is read as binary, so trimmed() also takes off a carriage return. A file that
    // cannot be opened gives an empty list.
    std::vector<std::string> names;
    std::ifstream in(vrkPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("@DEC "))
            names.push_back(trimmed(line.substr(5)));
    return names;
}

// What the compile and run of one line need.  The signals are taken before
// the private folder is made and given back after it is gone, so that a
// signal at any moment leaves no folder behind.  Only Ctrl+C stops a term:
// SIGTERM and SIGHUP end the session at once.
struct LineScope {
    // Members are built in the order declared and destroyed in reverse, so this one must stay
    // above the folder.
    StopSignals signals{StopSignals::Stops::OnInterruptOnly};
    PrivateRunFolder folder;
};

// The session's state. m_files and m_typed together always passed a compile when they were last
// changed, so a later failure points at the new line or file, or at a file changed since.
class Repl {
public:
    // An option from the command line wins over the stored setting. The stored settings for these
    // four values are read once, here; afterwards only commands change them.
    explicit Repl(const CliOptions& options) : m_options(options) {
        m_strategy = strategyFrom(options);
        m_maxSteps = options.maxSteps.value_or(s::readUnsigned64(s::MaxSteps));
        m_decode = options.decode;
        auto trace = options.overrides.find(s::DebugPrint.name);
        m_trace = trace != options.overrides.end() ? trace->second != 0 : s::read(s::DebugPrint) != 0;
    }

    int run() {
        // A file that does not load is left out, as :load leaves it out: kept,
        // it would make every line that follows fail.
        for (const std::string& file : m_options.definitionFiles)
            if (!addFile(file))
                std::fprintf(stderr, "qel: %s is left out; :load it once it is mended\n", file.c_str());
        std::unique_ptr<LineReader> input = LineReader::forStandardInput(defaultHistoryFile());
        // Input that is not interactive gets no greeting and keeps the usual effect of SIGINT
        // between runs. Ignoring the signal here does not stop Ctrl+C from reaching a running
        // term: StopSignals blocks it and reads it from a signalfd, and Linux queues a blocked
        // signal even when it is ignored.
        if (input->interactive()) {
            // Between the prompt and a run a Ctrl+C must not end the session.
            std::signal(SIGINT, SIG_IGN);
            std::printf("qel: %s.  Type a term to evaluate it; :help lists the commands, :quit ends.\n",
                        strategyText().c_str());
            std::fflush(stdout);
        }
        while (std::optional<std::string> line = input->next(kPrompt))
            if (!handle(trimmed(*line)))
                return kRunFinished;
        // The loop ends in the same way for an input that is finished and for one that failed;
        // problem() tells them apart. Standard output is flushed first so that earlier answers
        // come before the message.
        if (const std::string problem = input->problem(); !problem.empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "qel: %s\n", problem.c_str());
            return kNotRun;
        }
        return kRunFinished;
    }

private:
    static Strategy strategyFrom(const CliOptions& options) {
        auto value = [&](const s::Key& key) {
            auto it = options.overrides.find(key.name);
            return it != options.overrides.end() ? it->second : s::read(key);
        };
        const std::int32_t normal = value(s::NormalOrder);
        // Leftmost is decided first, from both settings; only when it is not chosen does the
        // normal order setting pick between the other two, with 0 meaning applicative.
        if (s::leftmostChosen(normal, value(s::LeftmostOutermost)))
            return Strategy::LeftmostOutermost;
        return normal ? Strategy::NormalOrder : Strategy::ApplicativeOrder;
    }

    std::string strategyText() const {
        return std::string("strategy ") + strategyName(m_strategy) + ", step limit " + std::to_string(m_maxSteps);
    }

    // Returns false to end the session.
    bool handle(const std::string& line) {
        if (line.empty() || line.starts_with("//"))
            return true;
        if (line[0] == ':')
            return command(line);
        // Definitions are told from terms before anything is compiled, as they change the session
        // while a term leaves it as it was.
        if (isDefineLine(line))
            define(line);
        else
            evaluate(line);
        return true;
    }

    bool command(const std::string& line) {
        const std::size_t space = line.find_first_of(" \t");
        const std::string name = line.substr(0, space);
        // Only the first blank separates name from argument, so ":load  my file.lcp" gives ":load"
        // and "my file.lcp", with the inner space kept.
        const std::string argument = space == std::string::npos ? std::string() : trimmed(line.substr(space));
        if (name == ":quit" || name == ":q")
            return false;
        if (name == ":help")
            std::fputs(kHelp, stdout);
        else if (name == ":load")
            load(argument);
        else if (name == ":strategy")
            chooseStrategy(argument);
        else if (name == ":steps")
            setSteps(argument);
        else if (name == ":decode")
            setSwitch(name, argument, m_decode);
        else if (name == ":trace")
            setSwitch(name, argument, m_trace);
        else if (name == ":defs")
            listDefinitions();
        else
            std::fprintf(stderr, "unknown command %s (:help lists the commands)\n", name.c_str());
        std::fflush(stdout);
        return true;
    }

    // An empty argument changes nothing and just shows the current choice; :steps, :decode and
    // :trace do the same.
    void chooseStrategy(const std::string& argument) {
        if (argument == "normal")
            m_strategy = Strategy::NormalOrder;
        else if (argument == "applicative")
            m_strategy = Strategy::ApplicativeOrder;
        else if (argument == "leftmost")
            m_strategy = Strategy::LeftmostOutermost;
        else if (!argument.empty())
            return (void)std::fprintf(stderr, ":strategy takes normal, applicative or leftmost\n");
        std::printf("%s\n", strategyText().c_str());
    }

    void setSteps(const std::string& argument) {
        std::uint64_t steps = 0;
        const char* end = argument.data() + argument.size();
        auto [ptr, ec] = std::from_chars(argument.data(), end, steps);
        // The whole argument must be a number: "12x" stops before the end, "-5" has no unsigned
        // reading, and 18446744073709551616 is out of range by one. In each case the old limit
        // stays.
        if (!argument.empty() && (ec != std::errc() || ptr != end))
            return (void)std::fprintf(stderr, ":steps takes an unsigned decimal number up to %s\n",
                                      std::to_string(std::numeric_limits<std::uint64_t>::max()).c_str());
        if (!argument.empty())
            m_maxSteps = steps;
        std::printf("%s\n", strategyText().c_str());
    }

    // The reference is to m_decode or m_trace, so the change holds for the next run. The name
    // comes with its colon, which the answer skips: ":decode" prints as "decode on".
    static void setSwitch(const std::string& name, const std::string& argument, bool& value) {
        if (argument == "on" || argument == "off")
            value = argument == "on";
        else if (!argument.empty())
            return (void)std::fprintf(stderr, "%s takes on or off\n", name.c_str());
        std::printf("%s %s\n", name.c_str() + 1, value ? "on" : "off");
    }

    // Gives the compiled program's path, or nothing when the compile failed. The folder belongs to
    // the caller, whose LineScope must last until it has finished with that path.
    std::optional<std::string> compile(const std::string& term, const std::vector<std::string>& files,
                                       const TypedDefinitions& typed, PrivateRunFolder& folder) const {
        PrivateCompile how = privateCompileFor(m_options);
        how.quiet = true;
        return compileEvalProgram(term, files, how, folder, typed);
    }

    // A definition is kept only when it compiles with the others; a name
    // typed again replaces its earlier definition.
    void define(const std::string& line) {
        const std::string name = definedName(line);
        // Works on a new list, so a line that does not compile leaves m_typed, and an earlier
        // definition of the same name, untouched.
        TypedDefinitions typed = withDefinition(m_typed, name, line);
        LineScope scope;
        // The new name itself is the term compiled. A line without a readable name still reaches
        // the compiler through the typed definitions, with the identity as its term.
        if (!compile(name.empty() ? "~x. x" : name, m_files, typed, scope.folder))
            return;
        m_typed = std::move(typed);
    }

    void load(const std::string& file) {
        if (!file_kinds::nameContains(file, file_kinds::kLambdaProgram) && !file_kinds::nameContains(file, ".lcl"))
            return (void)std::fprintf(stderr, ":load takes a .lcp or .lcl file\n");
        if (addFile(file))
            std::printf("loaded %s\n", file.c_str());
    }

    // Adds a file's definitions when they compile with the others (the
    // compiler's messages say why not).
    bool addFile(const std::string& file) {
        // A copy again, replaced only on success. A file given twice is added twice, and the
        // compile decides whether that is accepted.
        std::vector<std::string> files = m_files;
        files.push_back(file);
        LineScope scope;
        if (!compile("~x. x", files, m_typed, scope.folder))
            return false;
        m_files = std::move(files);
        return true;
    }

    void listDefinitions() {
        LineScope scope;
        // The identity is compiled only to get a program whose declarations can be listed; nothing
        // is run.
        const std::optional<std::string> compiled = compile("~x. x", m_files, m_typed, scope.folder);
        if (!compiled)
            return;
        std::string line;
        for (const std::string& name : declarationNames(*compiled)) {
            // The sum leaves out the separating space: 70 characters and a name of 8 make 78 and
            // still fit, giving a line of 79, while a name of 9 starts a new line. A longer name
            // stands alone on its line.
            if (!line.empty() && line.size() + name.size() > 78) {
                std::printf("%s\n", line.c_str());
                line.clear();
            }
            line += (line.empty() ? "" : " ") + name;
        }
        if (!line.empty())
            std::printf("%s\n", line.c_str());
        for (const auto& [name, text] : m_typed)
            std::printf("%s\n", text.c_str());
    }

    // Built afresh for every term from a copy, so commands take effect at the next run and
    // m_options keeps its starting values.
    CliOptions runOptions() const {
        CliOptions o = m_options;
        o.quiet = true;
        o.decode = m_decode;
        o.maxSteps = m_maxSteps;
        setStrategy(o.overrides, m_strategy);
        o.overrides[s::DebugPrint.name] = m_trace ? 1 : 0;
        // Set for every run, over any output file setting given at the start.
        o.overrides[s::OutputFile.name] = 0;
        return o;
    }

    void evaluate(const std::string& term) {
        LineScope scope;  // a Ctrl+C from here on stops this term
        // The path is used while scope is still alive, so the folder outlasts the run. When the
        // compile fails, nothing is run.
        if (const std::optional<std::string> path = compile(term, m_files, m_typed, scope.folder))
            runCompiledProgram(*path, runOptions(), scope.signals);
        std::fflush(stdout);
    }

    const CliOptions m_options;
    // Files accepted so far, in the order added; files named at the start pass through addFile as
    // well.
    std::vector<std::string> m_files;
    TypedDefinitions m_typed;  // name and line, in the order typed
    Strategy m_strategy = Strategy::NormalOrder;
    std::uint64_t m_maxSteps = 0;
    bool m_decode = false;
    bool m_trace = false;
};

}  // namespace

int runRepl(const CliOptions& options) { return Repl(options).run(); }

}  // namespace qel
