// SPDX-License-Identifier: GPL-3.0-or-later
// Reading only regular files, bounded; replacing files without writing in
// place, through links or under guessable names.
#include "core/file_access.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using qel::files::ReadStatus;

namespace {

class FileAccess : public ::testing::Test {
protected:
    // Tests take the folder's permissions away; it can be emptied only with them.
    void TearDown() override { fs::permissions(scratch.root(), fs::perms::owner_all); }
    std::string path(const char* name) const { return scratch.path(name); }
    void put(const char* name, const std::string& text) const { scratch.write(name, text); }
    std::string get(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(scratch.root()), {}));
    }

    qel::testing::ScratchFolder scratch;
};

TEST_F(FileAccess, ReadsOnlyRegularFilesWithinTheirBound) {
    put("text", "hello");
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", path("zero"));
    fs::create_directory(path("folder"));
    struct Case {
        std::string file;
        // The bound is inclusive: "hello" has 5 bytes, so 5 reads it and 4 is too large.
        std::size_t bound;
        ReadStatus status;
    } cases[] = {
        {path("text"), 5, ReadStatus::Ok},
        {path("text"), 4, ReadStatus::TooLarge},
        {path("missing"), 100, ReadStatus::NotFound},
        {path("fifo"), 100, ReadStatus::NotRegular},  // would block a plain open
        {path("zero"), 100, ReadStatus::NotRegular},  // would never end
        {"/dev/zero", 100, ReadStatus::NotRegular},
        {path("folder"), 100, ReadStatus::NotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        qel::files::ReadResult result = qel::files::readRegularFile(c.file, c.bound);
        EXPECT_EQ(result.status, c.status);
        // The probe must reach the same verdict as the read, and a refused read must hand out no
        // partial bytes.
        EXPECT_EQ(qel::files::probeRegularFile(c.file, c.bound), c.status);
        EXPECT_EQ(result.bytes, c.status == ReadStatus::Ok ? "hello" : "");
    }
}

TEST_F(FileAccess, ReplacesALinkInsteadOfWritingThroughIt) {
    put("victim", "precious");
    fs::create_symlink(path("victim"), path("out.lco"));
    // Zero means success; otherwise the result is an error number such as EFBIG.
    ASSERT_EQ(qel::files::replaceFile(path("out.lco"), "result"), 0);
    EXPECT_EQ(get(path("victim")), "precious");
    EXPECT_FALSE(fs::is_symlink(path("out.lco")));
    EXPECT_EQ(get(path("out.lco")), "result");
    // Just the victim and the new file: the link's name was taken over and no temporary remains.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(FileAccess, TemporaryNameIsUnpredictableAndExclusive) {
    // Both are open for the same target at once, so a fixed temporary name would make them
    // collide.
    qel::files::ReplacementFile first, second;
    ASSERT_TRUE(first.open(path("out.vrk")));
    ASSERT_TRUE(second.open(path("out.vrk")));
    EXPECT_NE(first.temporaryPath(), second.temporaryPath());
    EXPECT_EQ(first.temporaryPath().find(std::to_string(::getpid())), std::string::npos);
    first.discard();
    second.discard();
    // Discarding removes the temporaries and does not create out.vrk.
    EXPECT_EQ(entries(), 0u);
}

TEST_F(FileAccess, FailureKeepsTheOldFileAndLeavesNoTemporary) {
    put("keep", "old text");
    {
        qel::files::ReplacementFile file;
        ASSERT_TRUE(file.open(path("keep")));
        file.write("new");
        // Destroyed without commit: as if the writer had failed.
    }
    EXPECT_EQ(get(path("keep")), "old text");
    EXPECT_EQ(entries(), 1u);

    if (::geteuid() != 0) {  // root writes anywhere
        fs::permissions(scratch.root(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_NE(qel::files::replaceFile(path("keep"), "new"), 0);
        fs::permissions(scratch.root(), fs::perms::owner_all);
        EXPECT_EQ(get(path("keep")), "old text");
    }
}

TEST_F(FileAccess, ReplacementKeepsThePermissionsOfTheOldFile) {
    put("private", "old");
    fs::permissions(path("private"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(qel::files::replaceFile(path("private"), "new"), 0);
    EXPECT_EQ(fs::status(path("private")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(get(path("private")), "new");
}

// A file made read-only is kept as it is, also for root; a link to one is
// a link like any other, replaced by the new file.
TEST_F(FileAccess, WriteProtectedFileIsKept) {
    put("kept.lco", "old text");
    fs::permissions(path("kept.lco"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(qel::files::replaceFile(path("kept.lco"), "new"), EACCES);
    EXPECT_EQ(get(path("kept.lco")), "old text");
    EXPECT_EQ(entries(), 1u);

    fs::create_symlink(path("kept.lco"), path("link.lco"));
    EXPECT_EQ(qel::files::replaceFile(path("link.lco"), "new"), 0);
    EXPECT_EQ(get(path("link.lco")), "new");
    EXPECT_EQ(get(path("kept.lco")), "old text");
}

TEST_F(FileAccess, FileSizeLimitKeepsTheOldFile) {
    // Under `ulimit -f` a write past the limit fails (SIGXFSZ ignored, as the
    // programs do); the old file must survive and no temporary stay behind.
    put("keep", "old text");
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and cannot reach the other tests.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 100000 bytes cross the limit of 4096, so EFBIG is expected. The child reports through
        // its exit code, as a failed expectation there would not reach the parent, and _exit skips
        // the cleanup inherited from the parent.
        int error = qel::files::replaceFile(path("keep"), std::string(100000, 'x'));
        ::_exit(error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal did not exit, so ignoring the signal is tested as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(get(path("keep")), "old text");
    EXPECT_EQ(entries(), 1u);
}

// A private folder lies under $TMPDIR, is its owner's alone and goes with
// everything in it; where no folder can be made it says so.
TEST_F(FileAccess, PrivateFolderIsOwnersAloneAndGoesWithItsFiles) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", scratch.root().c_str(), 1);
    std::string made;
    {
        const qel::files::PrivateFolder folder("qel-run-");
        ASSERT_TRUE(folder.isValid());
        made = folder.path();
        EXPECT_EQ(fs::path(made).parent_path(), fs::canonical(scratch.root()));
        EXPECT_EQ(fs::path(made).filename().string().rfind("qel-run-", 0), 0u);
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
        ASSERT_EQ(qel::files::replaceFile(folder.filePath("eval.vrk"), "@ADR"), 0);
        fs::create_directory(folder.filePath("inner"));
        std::ofstream(folder.filePath("inner/x")) << "x";
        const qel::files::PrivateFolder other("qel-run-");
        EXPECT_NE(other.path(), made);
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(entries(), 0u);
    ::setenv("TMPDIR", (scratch.root() / "missing").c_str(), 1);
    EXPECT_FALSE(qel::files::PrivateFolder("qel-run-").isValid());
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
