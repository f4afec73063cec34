// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as the environment starts the compiler, and the program's
// exit status and output.

#include "compile_support.h"
#include "compiler/options.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <csignal>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// Set for compilers that announce the address sanitizer with a macro of their own; the branch
// below is for those that answer through __has_feature. That test is nested because a preprocessor
// without __has_feature could not parse the call.
#define UNDER_ADDRESS_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_CHECKER 1
#endif
#endif

namespace vrk::testing {
namespace {

// The slash forms and the dash forms must fill the same fields. An absolute path also starts with
// a slash, so "/w/fact.lcp" must be told from a switch.
TEST(CommandLine, SwitchesInBothFormsAndAbsoluteSourcePaths) {
    CommandLine line =
        parseCommandLine({"/w/fact.lcp", "/FC", "/nooptimize", "/VERBOSE", "/NOWARNINGS", "/LIBPATH:/a:/b;c"});
    ASSERT_EQ(line.action, CommandLine::Action::Compile);
    EXPECT_EQ(line.options.source, "/w/fact.lcp");
    EXPECT_TRUE(line.options.fcCode);
    EXPECT_FALSE(line.options.optimize);
    EXPECT_TRUE(line.options.verbose);
    EXPECT_FALSE(line.options.warnings);
    // Both ":" and ";" separate folders, so "/a:/b;c" gives the three entries /a, /b and c.
    EXPECT_EQ(line.options.libraryDirs, (std::vector<std::filesystem::path>{"/a", "/b", "c"}));

    CommandLine longForms = parseCommandLine(
        {"--no-optimize", "--verbose", "--no-warnings", "--libpath", "x;y", "--libpath=z", "prog.lcp"});
    ASSERT_EQ(longForms.action, CommandLine::Action::Compile);
    EXPECT_EQ(longForms.options.source, "prog.lcp");
    EXPECT_FALSE(longForms.options.optimize);
    EXPECT_TRUE(longForms.options.verbose);
    EXPECT_FALSE(longForms.options.warnings);
    // A repeated option adds to the list and does not replace it: "x;y" gives two folders and "=z"
    // the third, in the order given.
    EXPECT_EQ(longForms.options.libraryDirs, (std::vector<std::filesystem::path>{"x", "y", "z"}));
    // An empty output means that none was named. The program then puts the result beside its
    // source, as the tests below show.
    EXPECT_EQ(longForms.options.output, "");

    EXPECT_EQ(parseCommandLine({"-o", "out/x.vrk", "p.lcp"}).options.output, "out/x.vrk");
    EXPECT_EQ(parseCommandLine({"p.lcp", "--output=y.vrk"}).options.output, "y.vrk");
}

TEST(CommandLine, BadCommandLines) {
    // The first two rows have no source at all and the third has two. The others hold an unknown
    // switch or an option that lacks its value.
    const std::vector<std::vector<std::string>> bad = {{},
                                                       {"/VERBOSE"},
                                                       {"a.lcp", "b.lcp"},
                                                       {"--bogus", "a.lcp"},
                                                       {"a.lcp", "--libpath"},
                                                       {"a.lcp", "/NOOPTIMISE"},
                                                       {"a.lcp", "-o"},
                                                       {"a.lcp", "-v"}};
    for (const auto& arguments : bad) {
        CommandLine line = parseCommandLine(arguments);
        // The first row is empty, so its first element must not be read for the message.
        EXPECT_EQ(line.action, CommandLine::Action::Error) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_FALSE(line.error.empty());
    }
    EXPECT_EQ(parseCommandLine({"a.lcp", "/NOOPTIMISE"}).error, "unknown option /NOOPTIMISE");
    // A mistyped switch is reported as such even in first place, where it could pass for an
    // absolute source path.
    EXPECT_EQ(parseCommandLine({"/NOOPTIMISE", "a.lcp"}).error, "unknown option /NOOPTIMISE");
    EXPECT_EQ(parseCommandLine({"--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parseCommandLine({"-h"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parseCommandLine({"--version"}).action, CommandLine::Action::Version);
}

// The path in single quotes, for the shell.
std::string quoted(const std::string& path) {
    // Nothing inside is escaped, so the path itself must not contain a single quote.
    std::string text = "'";
    text += path;
    text += '\'';
    return text;
}

// The status stays -1 when the shell could not be started or did not exit normally, so it cannot
// be mistaken for an exit status, which is 0 to 255.
struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs a shell command line (standard error joined to standard output).
ProgramRun runShell(const std::string& command) {
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    // Reads to the end of the output before pclose waits, so the child cannot stall on a full
    // pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs the vrk executable with `arguments`.
ProgramRun runVrk(const std::string& arguments) {
    // Only the program's path is quoted here. Callers quote their own paths, and may so pass
    // several arguments in one string.
    return runShell(std::string("'") + VRK_TEST_EXECUTABLE + "' " + arguments + " 2>&1");
}

// Status 0 is success, 1 an error in the source text, and 2 a command line or file that the
// program cannot work with. A source with errors must also leave no compiled file.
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
    // This is the name that would come out if the path were cut at the first ".lcp" instead of at
    // the extension of the file.
    EXPECT_FALSE(exists(folder.path("a.vrk")));
    // Nor does a folder named like a library make its program one.
    const std::string third = folder.write("b.lcl.d/three.lcp", "program ~x. x\n");
    EXPECT_EQ(runVrk(quoted(third)).status, 0);
    EXPECT_TRUE(exists(folder.path("b.lcl.d/three.vrk")));

    const std::string elsewhere = folder.path("out.vrk");
    ProgramRun run = runVrk(quoted(first) + " -o " + quoted(elsewhere));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(exists(elsewhere));
    EXPECT_NE(run.output.find("written to " + elsewhere), std::string::npos) << run.output;
    // A folder that does not exist makes the output unwritable, which is status 2 although the
    // source is good.
    EXPECT_EQ(runVrk(quoted(first) + " -o " + quoted(folder.path("no/such/dir/x.vrk"))).status, 2);
}

TEST(CommandLine, InstalledLibraryIsFoundBesideTheExecutableAndFcOnlyWarns) {
    ScratchFolder folder;
    // The scratch folder holds no numerals.lcl, so the include can succeed only if the program
    // finds its installed library.
    const std::string source = folder.write("p.lcp", "include \"numerals.lcl\"\nprogram _add _1 _2\n");
    ProgramRun run = runVrk(quoted(source) + " /FC");
    EXPECT_EQ(run.status, 0) << run.output;
    // The warning carries a position, (1,1), though it concerns a switch, and the compile still
    // ends with status 0.
    EXPECT_NE(run.output.find(quoted(source) + " (1,1): warning: FC code is not available; compiling as usual"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("compiling " + source + " -"), std::string::npos) << run.output;
    ProgramRun quiet = runVrk(quoted(source) + " /FC /NOWARNINGS");
    EXPECT_EQ(quiet.output.find("warning:"), std::string::npos) << quiet.output;
}

// Entries of the folder, so that a test sees any temporary file left behind.
std::vector<std::string> entries(const ScratchFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.root()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted and tests can compare the
    // whole list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CommandLine, LegalDeepNestingCompilesUnderASmallStackLimit) {
    ScratchFolder folder;
    // 9999 pairs of parentheses around one variable. The limit below is in KiB, so the program
    // gets a stack of 1 MiB; it is set inside the shell that popen starts and does not touch the
    // test process.
    const std::string source =
        folder.write("deep.lcp", "program " + std::string(9999, '(') + "x" + std::string(9999, ')') + "\n");
    ProgramRun run = runShell("ulimit -s 1024; '" VRK_TEST_EXECUTABLE "' --no-warnings " + quoted(source) + " 2>&1");
    // A failure message is cut to 400 characters, as the source is one very long line.
    EXPECT_EQ(run.status, 0) << run.output.substr(0, 400);
    EXPECT_TRUE(exists(folder.path("deep.vrk")));
}

TEST(CommandLine, RunningOutOfMemoryIsAMessageAndStatusTwo) {
#ifdef UNDER_ADDRESS_CHECKER
    // GTEST_SKIP returns from the test, so nothing below it runs in such a build.
    GTEST_SKIP() << "the address checker cannot start under a memory limit";
#endif
    ScratchFolder folder;
    std::string big = "program";
    // Room for the whole text is taken once. The loop adds two characters at a time to the seven
    // of "program" and stops at 15,000,001, after 7,499,997 variables.
    big.reserve(16'000'000);
    while (big.size() < 15'000'000)
        big += " x";
    const std::string source = folder.write("big.lcp", big + "\n");
    // The limit is on address space and counted in KiB, about 390 MiB. The source fits into that
    // easily, so the memory must run out while the program works on it.
    ProgramRun run = runShell("ulimit -v 400000; '" VRK_TEST_EXECUTABLE "' --no-warnings " + quoted(source) + " 2>&1");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("vrk: out of memory; nothing written"), std::string::npos) << run.output;
    // The source alone is left: neither an output nor a temporary file may remain.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"big.lcp"}));
}

TEST(CommandLine, OnlyRegularSourcesAreRead) {
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo(folder.path("fifo.lcp").c_str(), 0600), 0);  // would block a plain open
    // A link to an endless device. The test must look at what the link leads to, since reading it
    // would not come to an end.
    std::filesystem::create_symlink("/dev/zero", folder.path("zero.lcp"));
    std::filesystem::create_directory(folder.path("dir.lcp"));
    folder.write("inc.lcp", "include \"fifo.lcp\"\nprogram x\n");
    for (const char* name : {"fifo.lcp", "zero.lcp", "dir.lcp"}) {
        ProgramRun run = runVrk(quoted(folder.path(name)));
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_NE(run.output.find("cannot read the source file: cannot open the file: not a regular file"),
                  std::string::npos)
            << run.output;
    }
    // The include search passes over what is not a regular file.
    ProgramRun included = runVrk(quoted(folder.path("inc.lcp")));
    // Status 1 here and 2 above: an include that is not found is an error in the source text,
    // while an unreadable source is a failure of the run.
    EXPECT_EQ(included.status, 1);
    EXPECT_NE(included.output.find("include file \"fifo.lcp\" not found"), std::string::npos) << included.output;
    ProgramRun missing = runVrk(quoted(folder.path("gone.lcp")));
    EXPECT_NE(missing.output.find("cannot read the source file: file not found"), std::string::npos);
}

TEST(CommandLine, OutputReplacesALinkAndAFailedWriteKeepsTheOldFile) {
    ScratchFolder folder;
    const std::string source = folder.write("p.lcp", "program (~x.x) y\n");
    folder.write("victim.txt", "precious");
    // The output name of p.lcp is p.vrk, so this link stands just where the result has to go.
    // Writing through it would overwrite victim.txt.
    std::filesystem::create_symlink(folder.path("victim.txt"), folder.path("p.vrk"));
    // A link planted at a temporary name of the old scheme must not be written through.
    std::filesystem::create_symlink(folder.path("victim.txt"), folder.path("p.vrk.tmp1"));
    ASSERT_EQ(runVrk(quoted(source)).status, 0);
    EXPECT_EQ(readFile(folder.path("victim.txt")), "precious");
    // The link has been replaced by a file, while its target kept its text.
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path("p.vrk")));
    // rfind with start 0 can match only at the beginning, so this asks whether the file starts
    // with "@ADR ".
    EXPECT_EQ(readFile(folder.path("p.vrk")).rfind("@ADR ", 0), 0u);

    // Under a file size limit the write fails: message, status 2, old file kept.
    std::string big = "program";
    for (int i = 0; i < 20000; ++i)
        big += " x";
    folder.write("p.lcp", big + "\n");
    // Read after p.lcp has been overwritten but before the next compile, so it is still the output
    // of the first, small program.
    const std::string before = readFile(folder.path("p.vrk"));
    // The limit is counted in blocks, whose size depends on the shell. Going over it raises
    // SIGXFSZ, which by default ends a process, so the message and status 2 show that the program
    // met it as a failed write.
    ProgramRun limited = runShell("ulimit -f 64; '" VRK_TEST_EXECUTABLE "' " + quoted(source) + " 2>&1");
    EXPECT_EQ(limited.status, 2) << limited.output;
    EXPECT_NE(limited.output.find("cannot write"), std::string::npos) << limited.output;
    EXPECT_EQ(readFile(folder.path("p.vrk")), before);
    // The complete list shows that the failed write left no temporary file, and that the planted
    // link is still there under its own name.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"p.lcp", "p.vrk", "p.vrk.tmp1", "victim.txt"}));
}

TEST(CommandLine, AnInterruptedCompileLeavesNoTemporaryFile) {
    ScratchFolder folder;
    const std::string source = folder.write("p.lcp", "program ~x. x\n");
    // The FIFO lies in the scratch folder itself, so the command must remove it before the folder
    // is listed.
    const std::string held = (folder.root() / "held").string();
    // Every signal that ends a program by default and that a user, a
    // supervising program or a closed pipe sends.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE}) {
        SCOPED_TRACE(signal);
        // The compile is held just before its output goes into place (see
        // hold_rename.cpp) and ended there; the FIFO is gone by the listing.
        // A sanitizer runtime need not come first when the holder is preloaded.
        std::string command = "ulimit -c 0; f=" + quoted(held) + "; mkfifo \"$f\" && exec 3<>\"$f\"; QEL_HOLD_RENAME=\"$f\" " +
                              "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 LD_PRELOAD='" +
                              HOLD_RENAME_LIBRARY "' '" VRK_TEST_EXECUTABLE "' " + quoted(source) +
                              " >/dev/null & pid=$!; timeout 120 head -n 1 <&3 >/dev/null; rm -f \"$f\"; kill -" +
                              std::to_string(signal) + " $pid; wait $pid; echo status $?";
        // The shell opens the FIFO for reading and writing, which does not wait for a partner.
        // `head` then blocks until the held compile writes a line, or for 120 seconds at most, so
        // the signal arrives at the chosen moment. Core files are switched off because a signal
        // such as SIGQUIT would otherwise be able to leave one in a listing.
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[256] = {};
        // One call is enough, since fread goes on until the buffer is full or the pipe ends, and
        // the output is one short line.
        std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        ::pclose(pipe);
        // A shell reports a child ended by a signal as 128 plus its number, so SIGTERM, 15, gives
        // 143. The compile must therefore still die of the signal after tidying up, and not exit
        // with a status of its own.
        EXPECT_EQ(std::string(buffer, n), "status " + std::to_string(128 + signal) + "\n");
        EXPECT_EQ(entries(folder), (std::vector<std::string>{"p.lcp"}));
    }
}

}  // namespace
}  // namespace vrk::testing
