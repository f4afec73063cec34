#include "compiler/compiler.h"
#include "compiler/check.h"

#include "compiler/diagnostics.h"
#include "compiler/includes.h"
#include "compiler/resolver.h"
#include "compiler/writer.h"
#include "core/file_kinds.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace vrk {
namespace fs = std::filesystem;

namespace {

// The interpreter's default object budget; a larger program stops at loading.
constexpr std::int64_t kDefaultObjectBudget = 30000;

// Writes `text` to a temporary file beside `path` and renames it over `path`,
// so that readers never see a half-written file and a failure leaves the old
// one as it was.  Returns an empty string or the reason of the failure.
std::string writeAtomically(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    const char* data = text.data();
    std::size_t left = text.size();
    std::string failure;
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            failure = std::strerror(errno);
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
    if (failure.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) failure = std::strerror(errno);
    if (!failure.empty()) ::unlink(temporary.c_str());
    return failure;
}

std::string plural(std::int64_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

class Run {
public:
    Run(const Options& options, const std::vector<fs::path>& standardDirs, std::ostream& out)
        : m_options(options), m_out(out), m_diag(out, options.warnings) {
        m_search.userDirs = options.libraryDirs;
        m_search.standardDirs = standardDirs;
    }

    // Compiles from `roots`; the compiled program goes to `compiledInto` when
    // given, else to its file beside the source.
    int execute(const std::vector<RootSource>& roots, std::string* compiledInto) {
        const std::string& source = m_options.source;
        if (m_options.fcCode) m_diag.warning(source, {1, 1}, "FC code is not available; compiling as usual");
        try {
            if (!loadRoots(roots, m_search, m_options.verbose, m_unit, m_diag)) {
                summary("nothing written");
                return kBadInvocation;
            }
            resolve(m_unit, m_diag);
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

    std::vector<IncludeLink> includeLinks() const {
        std::vector<IncludeLink> links;
        for (const IncludeSite& site : m_unit.includes)
            if (site.target >= 0)
                links.push_back({m_unit.files[site.file].displayName, site.namePos, m_unit.files[site.target].displayName});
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

        m_out << "compiling " << m_options.source << ' ' << std::flush;
        std::string text = writeProgram(m_unit, plan, m_options.optimize, [this](std::size_t) {
            m_out << '-' << std::flush;
        });
        m_out << '\n' << std::flush;
        if (m_options.verbose) {
            for (std::size_t i = 0; i < m_unit.definitions.size(); ++i)
                m_diag.note("  " + m_unit.definitions[i].name + ": " + plural(plan.definitionNodes[i], "node"));
            m_diag.note("  program: " + plural(plan.programNodes, "node"));
        }
        if (compiledInto) {
            *compiledInto = std::move(text);
            summary("compiled in memory");
            return kWritten;
        }
        const std::string output = m_options.output.empty() ? outputPathFor(m_options.source) : m_options.output;
        std::string failure = writeAtomically(output, text);
        if (!failure.empty()) {
            m_diag.note("vrk: cannot write " + output + ": " + failure);
            summary("nothing written");
            return kBadInvocation;
        }
        summary("written to " + output);
        return kWritten;
    }

    void summary(const std::string& outcome) {
        std::string line = m_options.source + ": " + plural(static_cast<std::int64_t>(m_unit.definitions.size()), "definition");
        if (m_nodes > 0) line += ", " + plural(m_nodes, "node");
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

std::string outputPathFor(const std::string& source) {
    namespace kinds = qel::file_kinds;
    if (kinds::nameContains(source, kinds::kLambdaProgram))
        return kinds::swapInName(source, kinds::kLambdaProgram, kinds::kCompiledProgram);
    return fs::path(source).replace_extension(".vrk").string();
}

std::vector<fs::path> standardLibraryDirs() {
    std::vector<fs::path> dirs;
    std::error_code ec;
    fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) dirs.push_back(executable.parent_path() / "lib");
#ifdef VRK_SOURCE_LIBRARY_DIR
    dirs.emplace_back(VRK_SOURCE_LIBRARY_DIR);
#endif
    return dirs;
}

int compile(const Options& options, const std::vector<fs::path>& standardDirs, std::ostream& out) {
    return Run(options, standardDirs, out).execute({RootSource{options.source, std::nullopt, RootSource::Role::Program}},
                                                   nullptr);
}

MemoryCompile compileInMemory(const std::vector<RootSource>& roots, const Options& options,
                              const std::vector<fs::path>& standardDirs) {
    MemoryCompile result;
    std::ostringstream transcript;
    Options named = options;
    if (!roots.empty()) named.source = roots.front().displayName;
    Run run(named, standardDirs, transcript);
    run.diagnostics().recordInto(&result.messages);
    result.status = run.execute(roots, &result.compiled);
    result.includes = run.includeLinks();
    result.transcript = std::move(transcript).str();
    return result;
}

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help: out << usageText(); return kWritten;
    case CommandLine::Action::Version: out << "vrk 1.0.0\n"; return kWritten;
    case CommandLine::Action::Error: err << "vrk: " << line.error << '\n' << usageText(); return kBadInvocation;
    case CommandLine::Action::Compile: break;
    }
    return compile(line.options, standardLibraryDirs(), out);
}

}  // namespace vrk
