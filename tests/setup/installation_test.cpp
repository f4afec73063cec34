// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/installation.h"
#include "setup/desktop_entry.h"
#include "setup/uninstall_list.h"

#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using setup::MessageIcon;
using setup::SetupMessage;

// Installs a small made-up distributable folder inside scratch space, then checks the files on
// disk, the messages shown and the returned outcome. SetUp builds the source folder and an outside
// folder that links point to. The install helper builds its request from the fixture's current
// members, so a test changes source or packagedFile before calling it. Messages pile up in shown
// over several installs until a test clears them. The outcome separates an installation that ran
// but failed from one that was rejected before it began.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders first, since opening a stream doesn't create them. The stream is a
// temporary, so the file is flushed and closed when the statement ends and can be read or copied
// right away.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Looks at the owner's bit only, and at a link's target, not the link itself.
bool isExecutable(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// A folder to install from, as the distributable folder lays it out, with a
// few things that must not be installed: a subfolder, links out of it.
class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = scratch.root();
        source = root / "dist";
        outside = root / "outside";
        // Without this mark the installer refuses the folder, as
        // InstallsOnlyFromADistributableFolder shows.
        writeFile(source / setup::kDistMarker, "made by the dist target");
        writeFile(source / "qel", "qel program");
        writeFile(source / "vrk", "vrk program");
        writeFile(source / "readme.txt", "read me");
        // The modes are set explicitly so the umask can't affect them. 0755 and 0750 differ on
        // purpose: an installer that gave every program one fixed mode would fail the check on one
        // of them.
        fs::permissions(source / "qel", fs::perms(0755));
        fs::permissions(source / "vrk", fs::perms(0750));
        fs::permissions(source / "readme.txt", fs::perms(0644));
        writeFile(source / "lib" / "std.lcl", "library");
        writeFile(source / "samples" / "fak.lcp", "sample");
        writeFile(source / "samples" / "lists" / "map.lcp", "nested sample");
        writeFile(source / "samples" / "lists" / "deeper" / "notes.txt", "deep");
        writeFile(source / "build" / "object.o", "not to install");
        // Exec, TryExec and Icon hold bare names here; the installed entry must have full paths in
        // their place.
        writeFile(source / setup::kDesktopEntryName,
                  "[Desktop Entry]\nName=Qelwright\nExec=qel %f\nTryExec=qel\nIcon=io.github.qelwright.Qelwright\n");
        writeFile(outside / "secret.txt", "secret");
        // One link leads to a file and the next to a folder, at the top level and inside samples,
        // so both kinds are tried.
        fs::create_symlink(outside / "secret.txt", source / "secret-link");
        fs::create_symlink(outside, source / "samples" / "outside-link");
    }

    // Runs one installation into the destination with the chosen parts. It doesn't clear shown, so
    // a test that installs more than once sees the messages of all its calls.
    setup::InstallOutcome install(const fs::path& destination, bool program = true, bool examples = true) {
        setup::InstallRequest request;
        request.path = destination.string();
        request.programFiles = program;
        request.exampleFiles = examples;
        request.sourceFolder = source;
        request.style = setup::PathStyle::Posix;
        // Keeps the desktop entry inside the scratch folder, away from the one of the user running
        // the tests.
        request.desktopFolder = root / "applications";
        // packagedFile is empty unless a test sets it, so normally no file is reported as
        // belonging to a package.
        request.packageOf = [this](const fs::path& file) {
            return file == packagedFile ? std::optional<std::string>("qelwright") : std::nullopt;
        };
        return setup::runInstallation(request, [this](const SetupMessage& m) { shown.push_back(m); });
    }

    // Checks an installation that ran to its end with failed steps: one message for each step, in
    // order, and a closing text that says it was aborted.
    void expectFailures(const setup::InstallOutcome& outcome, std::vector<std::string> texts) {
        // Stops this helper before the loop could index past the end of shown.
        ASSERT_EQ(shown.size(), texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(shown[i].text, texts[i]);
            EXPECT_EQ(shown[i].icon, MessageIcon::Exclamation);
        }
        EXPECT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.closing.text, "Installation aborted.");
        EXPECT_EQ(outcome.closing.icon, MessageIcon::Stop);
    }

    qel::testing::ScratchFolder scratch;
    fs::path root, source, outside;
    fs::path packagedFile;  // the one file a package holds
    std::vector<SetupMessage> shown;
};

TEST_F(InstallationTest, CopiesFilesLibrariesAndSamplesIntoNewFolder) {
    const fs::path destination = root / "home" / "ann" / "QEL";
    const setup::InstallOutcome outcome = install(destination);

    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(outcome.succeeded);
    // The reported path gains a trailing slash that the request didn't have.
    EXPECT_EQ(outcome.path, destination.string() + "/");
    EXPECT_EQ(outcome.closing.text,
              "Installation successful. To start QEL run 'qel'-file from directory: " + destination.string() + "/");
    EXPECT_EQ(outcome.closing.icon, MessageIcon::None);

    EXPECT_EQ(readFile(destination / "qel"), "qel program");
    EXPECT_EQ(readFile(destination / "readme.txt"), "read me");
    EXPECT_EQ(fs::status(destination / "qel").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::status(destination / "vrk").permissions(), fs::perms(0750));
    EXPECT_FALSE(isExecutable(destination / "readme.txt"));
    EXPECT_EQ(readFile(destination / "lib" / "std.lcl"), "library");
    EXPECT_EQ(readFile(destination / "samples" / "fak.lcp"), "sample");
    EXPECT_EQ(readFile(destination / "samples" / "lists" / "map.lcp"), "nested sample");
    EXPECT_EQ(readFile(destination / "samples" / "lists" / "deeper" / "notes.txt"), "deep");

    // Subfolders other than lib and samples, and links, stay behind.
    EXPECT_FALSE(fs::exists(destination / "build"));
    // symlink_status looks at the link itself. Plain exists() would follow it, and would miss a
    // copied link whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(destination / "secret-link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(destination / "samples" / "outside-link")));
    EXPECT_FALSE(fs::exists(destination / "samples" / "outside-link" / "secret.txt"));
}

TEST_F(InstallationTest, UpdatesExistingFolderWithoutWritingThroughItsLinks) {
    const fs::path destination = root / "QEL";
    writeFile(destination / "qel", "old qel");
    writeFile(destination / "mine.lcp", "the user's own file");
    writeFile(outside / "target.txt", "outside file");
    fs::create_directories(outside / "folder");
    // Links stand where the installer wants to put a file and a folder. Both must be replaced by
    // real ones; writing through them would change target.txt or fill the outside folder.
    fs::create_symlink(outside / "target.txt", destination / "vrk");
    fs::create_symlink(outside / "folder", destination / "samples");

    const setup::InstallOutcome outcome = install(destination);

    EXPECT_TRUE(outcome.succeeded) << (shown.empty() ? "" : shown.front().text);
    EXPECT_EQ(readFile(destination / "qel"), "qel program");
    EXPECT_EQ(readFile(destination / "mine.lcp"), "the user's own file");
    EXPECT_FALSE(fs::is_symlink(destination / "vrk"));
    EXPECT_EQ(readFile(destination / "vrk"), "vrk program");
    EXPECT_FALSE(fs::is_symlink(destination / "samples"));
    EXPECT_EQ(readFile(destination / "samples" / "fak.lcp"), "sample");
    EXPECT_EQ(readFile(outside / "target.txt"), "outside file");
    EXPECT_TRUE(fs::is_empty(outside / "folder"));
}

TEST_F(InstallationTest, CopiesOnlyWhatTheOptionsAsk) {
    install(root / "programs", true, false);
    EXPECT_TRUE(fs::exists(root / "programs" / "qel"));
    EXPECT_FALSE(fs::exists(root / "programs" / "samples"));

    install(root / "examples", false, true);
    EXPECT_FALSE(fs::exists(root / "examples" / "qel"));
    EXPECT_TRUE(fs::exists(root / "examples" / "samples" / "fak.lcp"));

    // Asking for nothing counts as success and doesn't even create the destination.
    const setup::InstallOutcome nothing = install(root / "nothing", false, false);
    EXPECT_TRUE(nothing.succeeded);
    EXPECT_FALSE(fs::exists(root / "nothing"));
    EXPECT_TRUE(shown.empty());
}

TEST_F(InstallationTest, DestinationInsideTheSamplesFolderEnds) {
    // The destination lies inside the tree being copied, so a copy that walked into its own output
    // would nest without end. The result also has to hold the nested sample, at
    // QEL/samples/lists/map.lcp.
    const fs::path destination = source / "samples" / "lists" / "QEL";
    EXPECT_TRUE(install(destination).succeeded);
    EXPECT_EQ(readFile(destination / "samples" / "lists" / "map.lcp"), "nested sample");
}

TEST_F(InstallationTest, RejectedPathCopiesNothing) {
    // Resolved, this path would be the plain QEL folder, but it is rejected as written, so neither
    // a nor QEL may appear. finished stays false, unlike after a failed copy.
    const setup::InstallOutcome outcome = install(root / "a" / ".." / "QEL");
    EXPECT_FALSE(outcome.finished);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Invalid installation path. (no folder may be named . or ..)");
    EXPECT_EQ(shown[0].icon, MessageIcon::None);
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_FALSE(fs::exists(root / "QEL"));
}

TEST_F(InstallationTest, InstallsOnlyFromADistributableFolder) {
    // A build folder: programs and tests, but neither the mark nor samples.
    const fs::path build = root / "release";
    writeFile(build / "bin" / "qel", "qel program");
    writeFile(build / "qel", "qel program");
    writeFile(build / "test_engine", "a test program");
    // The fixture's folder stays complete apart from the mark, so the mark alone decides its case
    // below.
    fs::remove(source / setup::kDistMarker);
    for (const fs::path& folder : {build, source, root / "no-such-folder"}) {
        // Each round must see only its own message.
        shown.clear();
        source = folder;
        const setup::InstallOutcome outcome = install(root / "QEL");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find("cmake --build BUILD --target dist"), std::string::npos) << shown[0].text;
        EXPECT_EQ(shown[0].icon, MessageIcon::Stop);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.closing.text, "Installation aborted.");
        EXPECT_FALSE(fs::exists(root / "QEL"));
    }
}

TEST_F(InstallationTest, MissingSamplesFolderReportsExamples) {
    fs::remove_all(source / "samples");
    expectFailures(install(root / "QEL"), {"Can't copy example files."});
    // The program files are copied although the examples failed: one failed step doesn't undo the
    // other.
    EXPECT_EQ(readFile(root / "QEL" / "qel"), "qel program");
}

// A folder below a regular file cannot be made, whoever runs the test.
TEST_F(InstallationTest, UnwritableDestinationReportsBothSteps) {
    writeFile(root / "plain-file", "x");
    // Both messages are expected, so the failure of the first step must not keep the second from
    // being tried.
    expectFailures(install(root / "plain-file" / "QEL"), {"Can't copy program files.", "Can't copy example files."});
}

TEST_F(InstallationTest, FileInTheWayOfAFolderIsAFailure) {
    writeFile(root / "QEL" / "samples", "a file where the folder belongs");
    expectFailures(install(root / "QEL"), {"Can't copy example files."});
    // The file in the way is neither replaced nor removed.
    EXPECT_EQ(readFile(root / "QEL" / "samples"), "a file where the folder belongs");
}

// The entry starts the installed program, whatever characters its folder's
// name holds.
TEST_F(InstallationTest, TheInstalledProgramGetsADesktopEntry) {
    // The name holds characters with a meaning in the entry's Exec line: space, dollar, percent,
    // backquote and backslash.
    const fs::path destination = root / "Lambda $HOME %f `x` \\ QEL";
    ASSERT_TRUE(install(destination).succeeded) << (shown.empty() ? "" : shown.front().text);
    const std::string folder = root.string() + "/Lambda ";
    // Exec is escaped twice: a backslash goes before each dollar, backquote and backslash, then
    // every backslash is doubled. So $ becomes \\$ and a single backslash becomes four. %f in the
    // folder name becomes %%f, while the last %f stays a placeholder for the file. TryExec and
    // Icon are not quoted, so there only the backslash is doubled.
    EXPECT_EQ(readFile(root / "applications" / setup::kDesktopEntryName),
              "[Desktop Entry]\nName=Qelwright\n"
              "Exec=\"" +
                  folder +
                  "\\\\$HOME %%f \\\\`x\\\\` \\\\\\\\ QEL/qel\" %f\n"
                  "TryExec=" +
                  folder +
                  "$HOME %f `x` \\\\ QEL/qel\n"
                  "Icon=" +
                  folder + "$HOME %f `x` \\\\ QEL/io.github.qelwright.Qelwright.svg\n");

    shown.clear();
    // Without the program files there is nothing new to start, so the entry must still name the
    // first folder.
    install(root / "examples only", false, true);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(readFile(root / "applications" / setup::kDesktopEntryName).find("examples only"), std::string::npos);
}

// Removing what the list names, as its first lines tell, leaves only what was
// there before the installation.
TEST_F(InstallationTest, TheUninstallListRemovesWhatTheInstallationWrote) {
    const fs::path destination = root / "home" / "QEL";
    // The samples folder exists before the installation and holds a foreign file, so removal must
    // leave both.
    writeFile(destination / "samples" / "mine.lcp", "the user's own file");
    ASSERT_TRUE(install(destination).succeeded);
    const fs::path list = destination / setup::kUninstallListName;
    const std::string text = readFile(list);
    // The desktop entry lies outside the destination, so the list has to name it by its full path.
    EXPECT_NE(text.find((root / "applications" / setup::kDesktopEntryName).string() + "\n"), std::string::npos);
    EXPECT_EQ(text.find("mine.lcp"), std::string::npos);

    // The command stands on the first line that begins with a hash and three spaces. The 5 skips
    // the line break, the hash and those spaces.
    const std::size_t start = text.find("\n#   ") + 5;
    const std::string command = text.substr(start, text.find('\n', start) - start);
    // Runs the command through the shell just as a user would paste it, so its quoting is tested
    // too.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<fs::path> left;
    for (const auto& entry : fs::recursive_directory_iterator(root / "home"))
        left.push_back(entry.path());
    // The walk starts below home, so home isn't listed. What is left forms a single chain of one
    // entry per folder, which makes the order certain.
    EXPECT_EQ(left,
              (std::vector<fs::path>{destination, destination / "samples", destination / "samples" / "mine.lcp"}));
    EXPECT_FALSE(fs::exists(root / "applications" / setup::kDesktopEntryName));
}

// Under a file size limit that the small program files fit into and the
// lists do not, the desktop entry and the uninstall list of an earlier
// installation stay whole, and no part file is left.
TEST_F(InstallationTest, ListsThatCannotBeWrittenKeepTheOldOnes) {
    const fs::path destination = root / "QEL";
    const fs::path entry = root / "applications" / setup::kDesktopEntryName;
    const fs::path list = destination / setup::kUninstallListName;
    const std::string oldEntry = "[Desktop Entry]\nName=the earlier installation\n";
    const std::string oldList = "# the list of the earlier installation\n" + std::string(200, '#') + "\n";
    writeFile(entry, oldEntry);
    writeFile(list, oldList);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the installer can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be restored
    // without privileges.
    small.rlim_cur = 150;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    install(destination);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The limit and the signal are put back before the checks, so the test's own output isn't held
    // to 150 bytes.
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Can't write the desktop entry into " + (root / "applications").string() + ".");
    EXPECT_EQ(shown[1].text, "Can't write the list of installed files " + list.string() + ".");
    EXPECT_EQ(readFile(entry), oldEntry);
    EXPECT_EQ(readFile(list), oldList);
    for (const fs::path& folder : {root / "applications", destination})
        for (const auto& file : fs::directory_iterator(folder))
            EXPECT_EQ(file.path().string().find(".setup-part"), std::string::npos) << file.path();
}

TEST_F(InstallationTest, ASetupThePackageInstalledSaysSo) {
    // The file itself is never created; packageOf only compares paths. Naming it makes the
    // installer believe a package owns the setup program in the source folder.
    packagedFile = source / "setup";
    const setup::InstallOutcome outcome = install(root / "QEL");
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded);
    // A search backwards from position 0 can match only at the start, so the text must begin with
    // this sentence.
    EXPECT_EQ(outcome.closing.text.rfind("Qelwright is installed already, from its package qelwright: ", 0), 0u)
        << outcome.closing.text;
    // The advice to build the dist target is for a folder without the mark and must not turn up
    // here.
    EXPECT_EQ(outcome.closing.text.find("cmake"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "QEL"));
}

}  // namespace
