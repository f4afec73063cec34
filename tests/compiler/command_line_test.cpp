// The command line as the environment starts the compiler, and the program's
// exit status and output.

#include "compile_support.h"
#include "compiler/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace vrk::testing {
namespace {

TEST(CommandLine, SwitchesInBothFormsAndAbsoluteSourcePaths) {
    CommandLine line = parseCommandLine({"/w/fact.lcp", "/FC", "/nooptimize", "/VERBOSE", "/NOWARNINGS",
                                         "/LIBPATH:/a:/b;c"});
    ASSERT_EQ(line.action, CommandLine::Action::Compile);
    EXPECT_EQ(line.options.source, "/w/fact.lcp");
    EXPECT_TRUE(line.options.fcCode);
    EXPECT_FALSE(line.options.optimize);
    EXPECT_TRUE(line.options.verbose);
    EXPECT_FALSE(line.options.warnings);
    EXPECT_EQ(line.options.libraryDirs, (std::vector<std::filesystem::path>{"/a", "/b", "c"}));

    CommandLine longForms = parseCommandLine({"--no-optimize", "--verbose", "--no-warnings", "--libpath", "x;y",
                                              "--libpath=z", "prog.lcp"});
    ASSERT_EQ(longForms.action, CommandLine::Action::Compile);
    EXPECT_EQ(longForms.options.source, "prog.lcp");
    EXPECT_FALSE(longForms.options.optimize);
    EXPECT_TRUE(longForms.options.verbose);
    EXPECT_FALSE(longForms.options.warnings);
    EXPECT_EQ(longForms.options.libraryDirs, (std::vector<std::filesystem::path>{"x", "y", "z"}));
    EXPECT_EQ(longForms.options.output, "");

    EXPECT_EQ(parseCommandLine({"-o", "out/x.vrk", "p.lcp"}).options.output, "out/x.vrk");
    EXPECT_EQ(parseCommandLine({"p.lcp", "--output=y.vrk"}).options.output, "y.vrk");
}

TEST(CommandLine, BadCommandLines) {
    const std::vector<std::vector<std::string>> bad = {
        {}, {"/VERBOSE"}, {"a.lcp", "b.lcp"}, {"--bogus", "a.lcp"}, {"a.lcp", "--libpath"}, {"a.lcp", "/NOOPTIMISE"},
        {"a.lcp", "-o"}, {"a.lcp", "-v"}};
    for (const auto& arguments : bad) {
        CommandLine line = parseCommandLine(arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Error) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_FALSE(line.error.empty());
    }
    EXPECT_EQ(parseCommandLine({"a.lcp", "/NOOPTIMISE"}).error, "unknown option /NOOPTIMISE");
    EXPECT_EQ(parseCommandLine({"/NOOPTIMISE", "a.lcp"}).error, "unknown option /NOOPTIMISE");
    EXPECT_EQ(parseCommandLine({"--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parseCommandLine({"-h"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parseCommandLine({"--version"}).action, CommandLine::Action::Version);
}

// The path in single quotes, for the shell.
std::string quoted(const std::string& path) {
    std::string text = "'";
    text += path;
    text += '\'';
    return text;
}

struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs the vrk executable with `arguments` (standard error joined to standard output).
ProgramRun runVrk(const std::string& arguments) {
    ProgramRun run;
    std::string command = std::string("'") + VRK_TEST_EXECUTABLE + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(CommandLine, ExitStatusOfTheProgram) {
    ScratchFolder folder;
    const std::string good = folder.write("good.lcp", "include \"std.lcl\"\nprogram _succ _1\n");
    const std::string bad = folder.write("bad.lcp", "program (x\n");
    EXPECT_EQ(runVrk(quoted(good)).status, 0);
    EXPECT_TRUE(exists(folder.path("good.vrk")));
    EXPECT_EQ(runVrk(quoted(bad)).status, 1);
    EXPECT_FALSE(exists(folder.path("bad.vrk")));
    EXPECT_EQ(runVrk(quoted(folder.path("missing.lcp"))).status, 2);
    EXPECT_EQ(runVrk("").status, 2);
    EXPECT_EQ(runVrk("--frobnicate x.lcp").status, 2);
    ProgramRun help = runVrk("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: vrk SOURCE"), std::string::npos);
    EXPECT_EQ(runVrk("--version").output, "vrk 1.0.0\n");
}

// Two programs in a folder whose name holds ".lcp" each get their own
// compiled program inside that folder; -o puts it anywhere.
TEST(CommandLine, CompiledProgramStaysInItsFolderOrGoesWhereOutputSays) {
    ScratchFolder folder;
    const std::string first = folder.write("a.lcp.d/one.lcp", "program ~x. x\n");
    const std::string second = folder.write("a.lcp.d/two.lcp", "program ~x. ~y. y\n");
    EXPECT_EQ(runVrk(quoted(first)).status, 0);
    EXPECT_EQ(runVrk(quoted(second)).status, 0);
    EXPECT_TRUE(exists(folder.path("a.lcp.d/one.vrk")));
    EXPECT_TRUE(exists(folder.path("a.lcp.d/two.vrk")));
    EXPECT_FALSE(exists(folder.path("a.vrk")));

    const std::string elsewhere = folder.path("out.vrk");
    ProgramRun run = runVrk(quoted(first) + " -o " + quoted(elsewhere));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(exists(elsewhere));
    EXPECT_NE(run.output.find("written to " + elsewhere), std::string::npos) << run.output;
    EXPECT_EQ(runVrk(quoted(first) + " -o " + quoted(folder.path("no/such/dir/x.vrk"))).status, 2);
}

TEST(CommandLine, InstalledLibraryIsFoundBesideTheExecutableAndFcOnlyWarns) {
    ScratchFolder folder;
    const std::string source = folder.write("p.lcp", "include \"numerals.lcl\"\nprogram _add _1 _2\n");
    ProgramRun run = runVrk(quoted(source) + " /FC");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(quoted(source) + " (1,1): warning: FC code is not available; compiling as usual"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("compiling " + source + " -"), std::string::npos) << run.output;
    ProgramRun quiet = runVrk(quoted(source) + " /FC /NOWARNINGS");
    EXPECT_EQ(quiet.output.find("warning:"), std::string::npos) << quiet.output;
}

}  // namespace
}  // namespace vrk::testing
