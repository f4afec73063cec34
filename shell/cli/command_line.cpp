// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/command_line.h"

#include "compiler/includes.h"
#include "core/file_kinds.h"
#include "core/install_layout.h"
#include "engine/build_stamp.h"
#include "engine/interpreter.h"
#include "engine/run_host.h"
#include "engine/term_snapshot.h"
#include "explorer/model/decoder.h"
#include "platform/process.h"
#include "platform/worker_thread.h"
#include "runs/compiler_command.h"
#include "shell/cli/check_command.h"
#include "shell/cli/cli_options.h"
#include "shell/cli/grade_command.h"
#include "shell/cli/private_program.h"
#include "shell/cli/repl.h"
#include "shell/cli/run_settings.h"
#include "shell/cli/standard_input.h"
#include "shell/cli/standard_output.h"
#include "shell/cli/stdout_console.h"
#include "shell/cli/stop_signals.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qel {
namespace {

// The windowed program, which lies beside qel or, in an installation, in a
// folder of programs that only qel starts.
constexpr const char* kWindowProgram = "qel-window";

// Connects one interpreter run to the terminal: console text goes through m_console and failures
// go to standard error. For --decode it also keeps the decoded term of the last pass. execute()
// creates one for each run and asks for valueLine() only after the worker thread has ended, so
// m_finalValue is complete by then.
class CommandLineHost final : public RunHost {
public:
    CommandLineHost(const CliOptions& options, std::string programName)
        : m_decode(options.decode), m_console(options.quiet, std::move(programName)) {}

    // With --decode, "Value: ..." after a run with the given ending; empty
    // otherwise, and when the run failed or did not take place.
    std::string valueLine(RunOutcome outcome) const {
        if (!m_decode)
            return {};
        // A finished run has a value only if passEnded() stored one. A broken-off run ignores
        // whatever was stored and decodes an empty term with the flag set to true.
        switch (outcome) {
        case RunOutcome::Finished: return m_finalValue ? explorer::valueLine(*m_finalValue) : std::string();
        case RunOutcome::BrokenOff: return explorer::valueLine(explorer::decodeResult({}, true));
        case RunOutcome::NotRun:
        case RunOutcome::Failed: break;
        }
        return {};
    }

    StdoutConsole& stdoutConsole() { return m_console; }

    RunConsole* console() override { return &m_console; }
    void failure(Failure kind, std::string_view text) override {
        std::string line(text);
        // One failure takes one line of standard error: inner line breaks become spaces and the
        // trailing ones are dropped, so "Stack\nfull\n" is printed as "Stack full".
        for (char& c : line)
            if (c == '\n')
                c = ' ';
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::fprintf(stderr, "%s%s\n", boxKindOf(kind) == BoxKind::RunFailure ? "QEL: " : "", line.c_str());
        std::fflush(stderr);
    }
    // Only --decode needs the terms of the passes, because valueLine() returns nothing without it.
    bool observesReduction() override { return m_decode; }
    // The pass that changes nothing is the last: its term is the result.
    void passEnded(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) override {
        // A pass that replaced something is not the last one, so its term is not worth a snapshot.
        if (mark.replaced)
            return;
        // Bounds the snapshot, and with it the decoding, to a million nodes however large the
        // final term is.
        constexpr std::size_t kMostNodes = 1'000'000;
        m_finalValue = explorer::decodeResult(engine::snapshot(graph, term, kMostNodes), false);
    }

private:
    bool m_decode;
    std::optional<explorer::ResultValue> m_finalValue;
    StdoutConsole m_console;
};

// Compiles a lambda program with vrk; its messages go to standard error (in
// quiet mode only when the compile fails).
bool compile(const std::string& source, const CliOptions& options, StopSignals& stopSignals) {
    // getenv returns null when PATH is not set, and a std::string must not be made from null,
    // hence the empty string in the next call.
    const char* path = std::getenv("PATH");
    CompilerCommand command = makeCompilerCommand(programFolder(), source, compilerSettingsFor(options), path ? path : "");
    if (options.gnuMessages)
        command.arguments.push_back("--diagnostics=gnu");
    if (!command.notFound.empty()) {
        std::fprintf(stderr, "qel: cannot compile %s: %s\n", source.c_str(), command.notFound.c_str());
        return false;
    }
    ChildProcess::StartResult started;
    // The process is started inside the callback, so that StopSignals gets the pid, or -1 when the
    // start failed, as part of the same call. The callback fills the local variable started, which
    // is examined afterwards.
    stopSignals.startCompiler([&] {
        started = ChildProcess::start(command.program, command.arguments);
        return started.process ? started.process->pid() : -1;
    });
    if (!started.process) {
        std::fprintf(stderr, "Error 4712 (could not start vrk) %s: %s\n", command.text().c_str(),
                     std::strerror(started.error));
        return false;
    }
    ChildProcess& vrk = *started.process;
    std::string text;
    for (;;) {
        vrk.waitForEvent(-1);
        const ChildProcess::ReadStatus status = vrk.readAvailable(text);
        // Without --quiet each piece is passed on as it arrives and then dropped. With --quiet the
        // pieces pile up in text, to be printed below if the compile fails.
        if (!options.quiet) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            text.clear();
        }
        if (status != ChildProcess::ReadStatus::EndOfOutput)
            continue;
        // End of output is not yet the end of the process. hasEnded() may reap the child, after
        // which the system can give its pid to another process, so the pid is withdrawn first and
        // no stop signal can reach a stranger. If the child still runs, the pid is set again and
        // the loop goes on.
        stopSignals.setCompiler(-1);  // it may be reaped now
        if (vrk.hasEnded())
            break;
        stopSignals.setCompiler(vrk.pid());
    }
    const bool compiled = vrk.exitCode() == 0;
    // Without --quiet the text has already been written and cleared in the loop, so nothing
    // appears twice.
    if (!compiled)
        std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return compiled;
}

// A failed output file changes the status of a finished run only: finished gives 4 instead of 0,
// while a broken-off run stays at 3 and a run that did not take place at 1.
int exitStatusOf(CInterpreter::Outcome outcome, bool outputFileFailed) {
    switch (outcome) {
    case CInterpreter::Outcome::Finished: return outputFileFailed ? kOutputFileNotWritten : kRunFinished;
    case CInterpreter::Outcome::NotRun: return kNotRun;
    case CInterpreter::Outcome::BrokenOff:
    case CInterpreter::Outcome::Failed: break;
    }
    return kRunBrokenOff;
}

// Runs the interpreter on a worker thread of its own, with the stack it needs.
// A program of a private folder (--eval, standard input) writes no output
// file: it would go with the folder.
int execute(const std::string& vrkPath, const CliOptions& options, bool privateProgram, StopSignals& stopSignals) {
    const std::string name = vrkPath.substr(file_kinds::nameStart(vrkPath));
    CommandLineHost host(options, name);
    RunOptions runOptions = runOptionsFor(options);
    // A private program can only switch the output file off; it never overrides a setting that
    // already forbids it.
    runOptions.outputFile = runOptions.outputFile && !privateProgram;
    CInterpreter interpreter(vrkPath, runOptions, host);
    // From here until attach(nullptr) a stop signal can find the interpreter. It is a local
    // object, so every way out of this function must detach it first.
    stopSignals.attach(&interpreter);
    std::shared_ptr<WorkerThread> thread;
    try {
        thread = WorkerThread::start(
            [&] {
                // Tells the interpreter the size of the stack this thread really has, which may
                // differ from the size asked for below. Zero means the size is not known, and the
                // interpreter keeps its own value.
                if (const std::size_t bytes = currentThreadStackBytes())
                    interpreter.setStackBytes(bytes);
                // ExitInstance() is called here only when InitInstance() refused, in which case
                // Run() is skipped.
                if (interpreter.InitInstance()) {
                    interpreter.Run();
                } else {
                    interpreter.ExitInstance();
                }
            },
            {CInterpreter::kDefaultStackBytes, ThreadPriority::BelowNormal, CInterpreter::kSmallestStackBytes});
    } catch (const std::exception&) {
        stopSignals.attach(nullptr);
        std::fputs("qel: the interpreter could not be started\n", stderr);
        return kNotRun;
    }
    // The thread's function refers to interpreter by reference, so nothing may be read from it or
    // destroyed before the thread has ended.
    thread->wait();
    stopSignals.attach(nullptr);
    // The console is finished before the value line is written, so that "Value: ..." follows the
    // run's text, and before its output file is asked about in the exit status.
    host.stdoutConsole().finish();
    if (const std::string line = host.valueLine(interpreter.outcome()); !line.empty())
        writeStandardOutput(line);
    // Results that could not reach standard output are lost as those of a
    // failed output file are.
    return statusAfterStandardOutput(exitStatusOf(interpreter.outcome(), host.stdoutConsole().outputFileFailed()),
                                     kOutputFileNotWritten);
}

// The program on standard input; nothing after a message when it cannot be
// read.  A stop signal while it waits for the writer ends qel at once.
std::optional<std::string> readProgramFromStandardInput(StopSignals& stopSignals) {
    stopSignals.setEndsAtOnce(true);
    StandardInput input = readStandardInput(STDIN_FILENO, vrk::kMaxSourceBytes);
    stopSignals.setEndsAtOnce(false);
    if (input.status != StandardInput::Status::Ok) {
        std::fprintf(stderr, "qel: %s\n", standardInputProblem(input, vrk::kMaxSourceBytes).c_str());
        return std::nullopt;
    }
    // The text is a member of a local object, which a plain return would copy; the move avoids
    // copying a whole program.
    return std::move(input.text);
}

// Tells the user where the usual files went, naming the two that would otherwise lie beside the
// source. Both names are derived from it: first the compiled program's, then the run output's by
// swapping the extension.
void sayRunPrivately(const std::string& source, const std::string& reason) {
    const std::string compiled = compiledNameFor(source);
    const std::string output = file_kinds::swapInName(compiled, file_kinds::kCompiledProgram, file_kinds::kRunOutput);
    std::fprintf(stderr, "qel: no %s or %s is written beside %s (%s); it is compiled and run in a temporary folder\n",
                 compiled.c_str(), output.c_str(), source.c_str(), reason.c_str());
    std::fflush(stderr);
}

// Brings every kind of --execute and --eval down to one path of a compiled program, then runs it.
// A term or standard input is compiled in a private folder, a lambda program beside its source or
// privately if there is a reason to, and any other file goes to execute() as it is.
int runCommandLine(const CliOptions& options) {
    StopSignals stopSignals;
    std::string path = options.file;
    std::optional<PrivateRunFolder> folder;  // removed with all it holds when the run is over
    const PrivateCompile privately = privateCompileFor(options);
    if (options.evalTerm || path == "-") {
        std::optional<std::string> input;
        // Standard input is read only when there is no term, since the first condition stops the
        // evaluation. That is also why *input may be used below only in the branch without a term.
        if (!options.evalTerm && !(input = readProgramFromStandardInput(stopSignals)))
            return kNotRun;
        // Made after the input has arrived, so that no folder is created for a program that cannot
        // be read.
        folder.emplace();
        const std::optional<std::string> compiled =
            options.evalTerm ? compileEvalProgram(*options.evalTerm, options.definitionFiles, privately, *folder)
                             : compileStandardInput(std::move(*input), privately, *folder);
        if (!compiled)
            return kNotRun;
        path = *compiled;
    } else if (file_kinds::lastExtension(path) == file_kinds::kLambdaProgram) {
        // The reason both selects the private folder and is shown to the user; without one, vrk is
        // started as a separate process and writes beside the source.
        if (const std::optional<std::string> reason = reasonToRunPrivately(path)) {
            folder.emplace();
            sayRunPrivately(path, *reason);
            const std::optional<std::string> compiled = compileSourceFile(path, privately, *folder);
            if (!compiled)
                return kNotRun;
            path = *compiled;
        } else {
            if (!compile(path, options, stopSignals))
                return kNotRun;
            // The compiled program has the source's name and folder and differs in the extension
            // only.
            path = file_kinds::swapInName(path, file_kinds::kLambdaProgram, file_kinds::kCompiledProgram);
        }
    }
    // The folder has a value exactly when the program was compiled privately, so it doubles as the
    // flag. It must live until execute() returns, because path lies inside it.
    return execute(path, options, folder.has_value(), stopSignals);
}

// Replaces this process with the windowed program: the window system's
// options, then the workspace, under qel's own name.
int openWindow(const CliOptions& options, const char* name) {
    const std::string program = (layout::current().windowPrograms / kWindowProgram).string();
    // execv wants pointers to non-const characters, hence the casts. They point into options and
    // name, which outlive the call.
    std::vector<char*> arguments{const_cast<char*>(name)};
    for (const std::string& argument : options.windowArguments)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    // An empty workspace adds no argument at all, instead of an empty one that the window program
    // would receive as a path.
    if (!options.workspace.empty())
        arguments.push_back(const_cast<char*>(options.workspace.c_str()));
    // execv finds the end of the list by this null pointer. With the workspace "/w" and no window
    // options the list is qel's name, "/w", null.
    arguments.push_back(nullptr);
    ::execv(program.c_str(), arguments.data());
    // Reached only when execv failed, since on success this process image is gone.
    std::fprintf(stderr, "qel: cannot start the window program %s: %s\n", program.c_str(), std::strerror(errno));
    return kNotRun;
}

}  // namespace

// The path names a program outside any private folder, so false lets the settings decide about the
// output file.
int runCompiledProgram(const std::string& vrkPath, const CliOptions& options, StopSignals& stopSignals) {
    return execute(vrkPath, options, false, stopSignals);
}

PrivateCompile privateCompileFor(const CliOptions& options) {
    return {compilerSettingsFor(options), options.quiet,
            options.gnuMessages ? vrk::MessageForm::Gnu : vrk::MessageForm::Standard};
}

// Parses the arguments and passes control to one action. argc must be at least 1: argv[0] is left
// out of the parse but serves as the window program's name.
int runQel(int argc, char** argv) {
    const CliParse parse = parseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    // Without options only the error text is usable, so this must come before *parse.options.
    if (!parse.options) {
        std::fprintf(stderr, "qel: %s (see qel --help)\n", parse.error.c_str());
        return kUsageError;
    }
    const CliOptions& options = *parse.options;
    switch (options.action) {
    case CliOptions::Action::Help: std::fputs(cliUsage().c_str(), stdout); return kRunFinished;
    case CliOptions::Action::Version:
        std::printf("qel %s (build %s)\n", QELWRIGHT_VERSION, buildStamp().c_str());
        return kRunFinished;
    case CliOptions::Action::Execute: return runCommandLine(options);
    case CliOptions::Action::Check: return runCheckCommand(options);
    case CliOptions::Action::Grade: return runGradeCommand(options);
    case CliOptions::Action::Repl: return runRepl(options);
    // Leaves the switch for openWindow(), which returns only when the window program could not be
    // started.
    case CliOptions::Action::Window: break;
    }
    return openWindow(options, argv[0]);
}

}  // namespace qel
