// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/compiler.h"
#include "compiler/check.h"

#include "compiler/diagnostics.h"
#include "compiler/includes.h"
#include "compiler/resolver.h"
#include "compiler/writer.h"
#include "core/file_access.h"
#include "core/file_kinds.h"
#include "core/install_layout.h"
#include "core/run_console.h"

#include <pthread.h>

#include <unistd.h>
#include <csignal>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <sstream>
#include <system_error>

namespace vrk {
namespace fs = std::filesystem;

namespace {

// The interpreter's default object budget; a larger program stops at loading.
constexpr std::int64_t kDefaultObjectBudget = 30000;

// The temporary output file of the running compile, for the signal handler:
// a compile ended by a signal removes it before it ends.
char s_temporaryPath[4096];
volatile std::sig_atomic_t s_haveTemporary = 0;

// Restoring the default action before raising the signal again lets the process end by that
// signal, so its parent sees the real cause and not an ordinary exit.
void removeTemporaryAndDie(int signal) {
    if (s_haveTemporary)
        ::unlink(s_temporaryPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// An empty path only clears what was remembered. The flag goes down before the bytes change and up
// again once the terminator is in place. The longest path that fits has 4095 bytes; a longer one
// is not remembered.
void rememberTemporary(const std::string& path) {
    s_haveTemporary = 0;
    if (path.empty() || path.size() >= sizeof s_temporaryPath)
        return;
    std::memcpy(s_temporaryPath, path.c_str(), path.size() + 1);
    s_haveTemporary = 1;
}

// The signals that end a compile, which removes its temporary file first:
// the ones a user or a supervising program sends, and SIGPIPE (the reader
// of the messages has gone).
constexpr int kCleanupSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1,
                                   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

sigset_t cleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals)
        sigaddset(&set, signal);
    return set;
}

// Holds the cleanup signals back in this thread for as long as it lives.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld() {
        const sigset_t set = cleanupSignals();
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    sigset_t m_old{};
};

void installSignalCleanup() {
    for (const int signal : kCleanupSignals) {
        struct sigaction current {};
        // SIGHUP ignored from the start (nohup) stays ignored.
        if (signal != SIGHUP || sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_IGN)
            std::signal(signal, removeTemporaryAndDie);
    }
    // Past a file size limit a write then fails with EFBIG and the compile
    // reports it, instead of being killed with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

// The dashes of the progress line "compiling NAME ----": one after each
// declaration while they fit into a console line, else as many as fit,
// spread evenly over the declarations, so that the line never wraps.
class ProgressDashes {
public:
    ProgressDashes(std::size_t lineStart, std::size_t declarations)
        : m_width(lineStart < std::size_t(qel::kConsoleColumns) ? qel::kConsoleColumns - lineStart : 0),
          m_declarations(declarations) {}

    // How many dashes follow the declaration at `index`.
    std::size_t after(std::size_t index) const {
        if (m_declarations <= m_width)
            return 1;
        return shownAfter(index + 1) - shownAfter(index);
    }

private:
    std::size_t shownAfter(std::size_t written) const {
        return static_cast<std::size_t>(static_cast<unsigned long long>(written) * m_width / m_declarations);
    }

    std::size_t m_width;
    std::size_t m_declarations;
};

std::string plural(std::int64_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

class Run {
public:
    Run(const Options& options, const std::vector<fs::path>& standardDirs, std::ostream& out)
        : m_options(options), m_out(out), m_diag(out, options.warnings, options.messageForm) {
        m_search.userDirs = options.libraryDirs;
        m_search.standardDirs = standardDirs;
    }

    // Compiles from `roots`; the compiled program goes to `compiledInto` when
    // given, else to its file beside the source.
    int execute(const std::vector<RootSource>& roots, std::string* compiledInto) {
        const std::string& source = m_options.source;
        if (m_options.fcCode)
            m_diag.warning(source, {1, 1}, "FC code is not available; compiling as usual");
        try {
            if (!loadRoots(roots, m_search, m_options.verbose, m_unit, m_diag)) {
                summary("nothing written");
                return kBadInvocation;
            }
            LibrarySearch libraries = librariesOnThePath();
            resolve(m_unit, m_diag, &libraries);
        } catch (const TooManyErrors&) {
        }
        if (m_diag.errorCount() > 0) {
            summary("nothing written");
            return kSourceErrors;
        }
        if (m_unit.programs.empty()) {
            summary("library checked, nothing written");
            return kWritten;
        }
        return writeOutput(compiledInto);
    }

    Diagnostics& diagnostics() { return m_diag; }

    // Sites whose target stayed -1 (not found, unreadable or part of a cycle) are left out. Works
    // after a failed compile too, since it reads only what the loader gathered.
    std::vector<IncludeLink> includeLinks() const {
        std::vector<IncludeLink> links;
        for (const IncludeSite& site : m_unit.includes)
            if (site.target >= 0)
                links.push_back(
                    {m_unit.files[site.file].displayName, site.namePos, m_unit.files[site.target].displayName});
        return links;
    }

private:
    int writeOutput(std::string* compiledInto) {
        const ProgramItem& program = m_unit.programs[0];
        const std::string& programFile = m_unit.files[program.file].displayName;
        NodePlan plan = planNodes(m_unit, m_options.optimize);
        if (plan.totalNodes > kMaxNodes) {
            m_diag.error(programFile, program.pos,
                         "the compiled program would have more than " + std::to_string(kMaxNodes) + " nodes" +
                             (m_options.optimize ? "" : "; compile without /NOOPTIMIZE to share definitions"));
            summary("nothing written");
            return kSourceErrors;
        }
        m_nodes = plan.totalNodes;
        if (plan.totalNodes > kDefaultObjectBudget)
            m_diag.warning(programFile, program.pos,
                           "the compiled program has " + std::to_string(plan.totalNodes) +
                               " nodes, more than the interpreter's default object budget of " +
                               std::to_string(kDefaultObjectBudget) + " (MaxObjects)");

        // The text goes straight to its file (or to memory) in pieces; the
        // file replaces the old one only when complete.
        const std::string output = m_options.output.empty() ? outputPathFor(m_options.source) : m_options.output;
        qel::files::ReplacementFile file;
        if (compiledInto) {
            compiledInto->clear();
        } else {
            // A signal between making the file and noting its name would
            // leave the file behind.
            const CleanupSignalsHeld held;
            if (!file.open(output))
                return cannotWrite(output, file.error());
            rememberTemporary(file.temporaryPath());
        }
        const std::string lineStart = "compiling " + m_options.source + ' ';
        m_out << lineStart << std::flush;
        const ProgressDashes dashes(lineStart.size(), m_unit.definitions.size());
        bool written = writeProgram(
            m_unit, plan, m_options.optimize,
            [&](std::size_t index) {
                if (const std::size_t count = dashes.after(index); count > 0)
                    m_out << std::string(count, '-') << std::flush;
            },
            [&](std::string_view piece) {
                if (!compiledInto)
                    return file.write(piece.data(), piece.size());
                compiledInto->append(piece);
                return true;
            });
        m_out << '\n' << std::flush;
        if (!compiledInto) {
            written = written && file.commit();
            rememberTemporary({});
            file.discard();
            if (!written)
                return cannotWrite(output, file.error());
        }
        if (m_options.verbose) {
            for (std::size_t i = 0; i < m_unit.definitions.size(); ++i)
                m_diag.note("  " + m_unit.definitions[i].name + ": " + plural(plan.definitionNodes[i], "node"));
            m_diag.note("  program: " + plural(plan.programNodes, "node"));
        }
        if (compiledInto) {
            summary("compiled in memory");
            return kWritten;
        }
        summary("written to " + output);
        return kWritten;
    }

    // Where an include would look, for what the compile has not read: beside
    // the source, the library folders, the standard library.
    LibrarySearch librariesOnThePath() const {
        std::vector<fs::path> folders{fs::path(m_options.source).parent_path()};
        folders.insert(folders.end(), m_search.userDirs.begin(), m_search.userDirs.end());
        std::vector<fs::path> read;
        for (const SourceFile& file : m_unit.files)
            read.push_back(file.identity);
        return LibrarySearch(std::move(folders), m_search.standardDirs, read);
    }

    // Takes an errno value. The failure is a note, not an error, as it has no source position; the
    // error count in the summary is therefore unchanged and only the status and the outcome text
    // show it.
    int cannotWrite(const std::string& output, int error) {
        m_diag.note("vrk: cannot write " + output + ": " + std::strerror(error));
        summary("nothing written");
        return kBadInvocation;
    }

    // Gives a line such as "a.lcp: 1 definition, 120 nodes, 0 warnings, 0 errors; written to
    // a.vrk".
    void summary(const std::string& outcome) {
        std::string line =
            m_options.source + ": " + plural(static_cast<std::int64_t>(m_unit.definitions.size()), "definition");
        if (m_nodes > 0)
            line += ", " + plural(m_nodes, "node");
        line += ", " + plural(m_diag.warningCount(), "warning") + ", " + plural(m_diag.errorCount(), "error") + "; " +
                outcome;
        m_diag.note(line);
    }

    const Options& m_options;
    std::ostream& m_out;
    Diagnostics m_diag;
    SearchPath m_search;
    CompileUnit m_unit;
    std::int64_t m_nodes = 0;
};

}  // namespace

// For example, "x/demo.lcp" gives "x/demo.vrk", and "demo.txt", which has no program ending to
// swap, gives "demo.vrk".
std::string outputPathFor(const std::string& source) {
    namespace kinds = qel::file_kinds;
    if (kinds::nameContains(source, kinds::kLambdaProgram))
        return kinds::swapInName(source, kinds::kLambdaProgram, kinds::kCompiledProgram);
    return fs::path(source).replace_extension(".vrk").string();
}

std::vector<fs::path> standardLibraryDirs() { return {qel::layout::current().library}; }

namespace {

// Memory failure has to be caught here, on the compile thread: an exception that leaves a thread's
// entry function ends the whole process.
int compileHere(const Options& options, const std::vector<fs::path>& standardDirs, std::ostream& out) {
    try {
        return Run(options, standardDirs, out)
            .execute({RootSource{options.source, std::nullopt, RootSource::Role::Program}}, nullptr);
    } catch (const std::bad_alloc&) {
        // The output's temporary file is gone with the run that made it.
        out << "vrk: out of memory; nothing written" << std::endl;
        return kBadInvocation;
    }
}

// Deep terms parse recursively: a compile runs on a stack of this size (only
// what is used is ever committed), whatever the caller's stack.
constexpr std::size_t kCompileStack = std::size_t(64) << 20;

// `signalsToWork`: the cleanup signals go to the compile's thread alone,
// which holds them back while it makes its temporary file.
void onCompileStack(const std::function<void()>& work, bool signalsToWork = false) {
    struct Work {
        const std::function<void()>* work;
        bool takesSignals;
    } const job{&work, signalsToWork};
    auto entry = [](void* argument) -> void* {
        const Work& job = *static_cast<const Work*>(argument);
        if (job.takesSignals) {
            const sigset_t set = cleanupSignals();
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        }
        (*job.work)();
        return nullptr;
    };
    std::optional<CleanupSignalsHeld> held;
    if (signalsToWork)
        held.emplace();  // before the thread starts, which inherits it
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = pthread_attr_init(&attributes) == 0 && pthread_attr_setstacksize(&attributes, kCompileStack) == 0 &&
                   pthread_create(&thread, &attributes, entry, const_cast<Work*>(&job)) == 0;
    pthread_attr_destroy(&attributes);
    // Without the large stack (a tight memory limit) the parser's guard still
    // turns a term too deep for this stack into a message.
    if (started) {
        pthread_join(thread, nullptr);
    } else {
        held.reset();
        work();
    }
}

}  // namespace

int compile(const Options& options, const std::vector<fs::path>& standardDirs, std::ostream& out) {
    int status = kBadInvocation;
    onCompileStack([&] { status = compileHere(options, standardDirs, out); }, true);
    return status;
}

MemoryCompile compileInMemory(const std::vector<RootSource>& roots, const Options& options,
                              const std::vector<fs::path>& standardDirs) {
    MemoryCompile result;
    onCompileStack([&] {
        try {
            std::ostringstream transcript;
            // A copy, so that the source name can be replaced. It is declared before the Run,
            // which keeps a reference to it.
            Options named = options;
            if (!roots.empty())
                named.source = roots.front().displayName;
            Run run(named, standardDirs, transcript);
            // Must come before execute, since only messages reported after this call are recorded.
            run.diagnostics().recordInto(&result.messages);
            result.status = run.execute(roots, &result.compiled);
            result.includes = run.includeLinks();
            result.transcript = std::move(transcript).str();
        } catch (const std::bad_alloc&) {
            // Drops half-filled lists and text, so the caller gets either a whole result or an
            // empty one with status 2.
            result = MemoryCompile{};
            result.status = kBadInvocation;
        }
    });
    return result;
}

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    // Skips the program's own name; argc must be at least 1.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help: out << usageText(); return kWritten;
    case CommandLine::Action::Version: out << "vrk 1.0.0\n"; return kWritten;
    case CommandLine::Action::Error: err << "vrk: " << line.error << '\n' << usageText(); return kBadInvocation;
    case CommandLine::Action::Compile: break;
    }
    installSignalCleanup();
    return compile(line.options, standardLibraryDirs(), out);
}

}  // namespace vrk
