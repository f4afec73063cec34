#include "shell/cli/command_line.h"

#include "engine/build_stamp.h"
#include "engine/interpreter.h"
#include "engine/run_host.h"
#include "platform/settings_store.h"
#include "runs/compiler_command.h"
#include "shell/cli/cli_options.h"
#include "shell/cli/private_program.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>

namespace qel {
namespace {

constexpr std::size_t kConsoleCapacity = 100000;  // what one formatted write may hold
constexpr unsigned kInterpreterStack = 30000000;

// Standard output stands in for the workspace's console.
class StdoutConsole final : public RunConsole {
public:
    int consolePrintf(std::string_view text) override {
        if (text.size() >= kConsoleCapacity)
            return -1;
        write(text);
        return int(text.size());
    }
    int writeString(std::string_view text) override {
        write(text);
        return 0;
    }
    void openOutputFile(const std::string& path) override {
        std::lock_guard lock(m_lock);
        if (m_file.is_open())
            return;
        m_file.open(path, std::ios::binary | std::ios::trunc);
    }
    void closeOutputFile() override {
        std::lock_guard lock(m_lock);
        if (m_file.is_open())
            m_file.close();
    }

private:
    void write(std::string_view text) {
        std::lock_guard lock(m_lock);
        if (m_file.is_open())
            m_file.write(text.data(), std::streamsize(text.size()));
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

    std::mutex m_lock;
    std::ofstream m_file;
};

class CommandLineHost final : public RunHost {
public:
    explicit CommandLineHost(const std::map<std::string, std::int32_t>& overrides) : m_overrides(overrides) {}

    RunConsole* console() override { return &m_console; }
    std::int32_t readInt(const settings::Key& key) override {
        if (std::string_view(key.section) == settings::kInterpreter) {
            auto it = m_overrides.find(key.name);
            if (it != m_overrides.end())
                return it->second;
        }
        return settings::read(key);
    }
    void messageBox(std::string_view text, BoxKind kind) override {
        std::string line(text);
        for (char& c : line)
            if (c == '\n')
                c = ' ';
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::fprintf(stderr, "%s%s\n", kind == BoxKind::RunFailure ? "QEL: " : "", line.c_str());
        std::fflush(stderr);
    }
    void waitCursor(int) override {}
    void runIndicatorStart() override {}
    void runIndicatorStop() override {}
    void runEnded() override {}

private:
    const std::map<std::string, std::int32_t>& m_overrides;
    StdoutConsole m_console;
};

// Compiles a lambda program with vrk; its messages go to standard error.
bool compile(const std::string& source) {
    const CompilerCommand command = makeCompilerCommand(executableFolder(), source);
    QStringList arguments;
    for (const std::string& a : command.arguments)
        arguments << QString::fromStdString(a);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QStringLiteral("/dev/stderr"));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(command.program), arguments);
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "Error 4712 (could not start vrk) %s %s\n", command.program.c_str(),
                     command.text().c_str());
        return false;
    }
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

int exitStatusOf(CInterpreter::Outcome outcome) {
    switch (outcome) {
    case CInterpreter::Outcome::Finished: return 0;
    case CInterpreter::Outcome::NotRun: return 1;
    case CInterpreter::Outcome::BrokenOff:
    case CInterpreter::Outcome::Failed: break;
    }
    return 3;
}

// Runs the interpreter on a thread with the interpreter's stack size.
int execute(const std::string& vrkPath, const CliOptions& options) {
    CommandLineHost host(options.overrides);
    int status = 1;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        CInterpreter interpreter(vrkPath, host);
        if (interpreter.InitInstance())
            interpreter.Run();
        else
            interpreter.ExitInstance();
        status = exitStatusOf(interpreter.outcome());
    }));
    thread->setStackSize(kInterpreterStack);
    thread->start(QThread::LowPriority);
    thread->wait();
    return status;
}

}  // namespace

bool isCommandLineMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with("--") || a == "-h")
            return true;
    }
    return false;
}

int runCommandLine(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const CliParse parse = parseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.options) {
        std::fprintf(stderr, "qel: %s (see qel --help)\n", parse.error.c_str());
        return 2;
    }
    const CliOptions& options = *parse.options;
    if (options.action == CliOptions::Action::Help) {
        std::fputs(cliUsage(), stdout);
        return 0;
    }
    if (options.action == CliOptions::Action::Version) {
        std::printf("qel %s (build %s)\n", QELWRIGHT_VERSION, buildStamp().c_str());
        return 0;
    }
    std::string path = options.file;
    std::optional<PrivateRunFolder> folder;  // removed with all it holds when the run is over
    if (options.evalTerm || path == "-") {
        folder.emplace();
        const std::optional<std::string> compiled =
            options.evalTerm ? compileEvalProgram(*options.evalTerm, options.definitionFiles, *folder)
                             : compileStandardInput(std::cin, *folder);
        if (!compiled)
            return 1;
        path = *compiled;
    } else if (const auto at = path.find(".lcp"); at != std::string::npos) {
        if (!compile(path))
            return 1;
        path = path.substr(0, at) + ".vrk";
    }
    return execute(path, options);
}

}  // namespace qel
