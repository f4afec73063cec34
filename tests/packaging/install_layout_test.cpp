// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/install_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;
using qel::layout::InstallLayout;
using Kind = InstallLayout::Kind;

namespace {

// A scratch folder with an installation under usr/, a build tree with its
// mark and a source tree, a copy of the programs in a folder of their own.
class InstallLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("layout-test-" + std::to_string(std::random_device()()));
        for (const char* folder : {"usr/" BINDIR, "usr/" LIBEXECDIR, "usr/" DATADIR "/lib", "src/lib", "build/bin",
                                   "dist/lib", "bare/" BINDIR})
            fs::create_directories(root / folder);
        mark("build/bin", (root / "src").string());
    }
    void TearDown() override { fs::remove_all(root); }

    void mark(const std::string& folder, const std::string& text) {
        std::ofstream(root / folder / qel::layout::kBuildTreeMark) << text;
    }

    fs::path root;
};

TEST_F(InstallLayoutTest, EachLayoutFindsItsOwnFolders) {
    struct Case {
        const char* program;
        Kind kind;
        const char* programs;
        const char* window;
        const char* library;
        const char* guide;
        const char* examples;
    };
    const Case cases[] = {
        {"usr/" BINDIR, Kind::Prefix, "usr/" BINDIR, "usr/" LIBEXECDIR, "usr/" DATADIR "/lib",
         "usr/" DOCDIR "/language.md", "usr/" DOCDIR "/examples"},
        {"usr/" LIBEXECDIR, Kind::Prefix, "usr/" BINDIR, "usr/" LIBEXECDIR, "usr/" DATADIR "/lib",
         "usr/" DOCDIR "/language.md", "usr/" DOCDIR "/examples"},
        {"usr/" LIBEXECDIR "/", Kind::Prefix, "usr/" BINDIR, "usr/" LIBEXECDIR, "usr/" DATADIR "/lib",
         "usr/" DOCDIR "/language.md", "usr/" DOCDIR "/examples"},
        {"build/bin", Kind::BuildTree, "build/bin", "build/bin", "src/lib", "src/docs/language.md", "src/samples"},
        {"dist", Kind::Folder, "dist", "dist", "dist/lib", "dist/language.md", "dist/samples"},
        // A bin folder under a prefix without the data folder is a folder of its own.
        {"bare/" BINDIR, Kind::Folder, "bare/" BINDIR, "bare/" BINDIR, "bare/" BINDIR "/lib",
         "bare/" BINDIR "/language.md", "bare/" BINDIR "/samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const InstallLayout layout = qel::layout::layoutFor(root / c.program);
        EXPECT_EQ(layout.kind, c.kind);
        EXPECT_EQ(layout.programs.lexically_normal(), (root / c.programs).lexically_normal());
        EXPECT_EQ(layout.windowPrograms.lexically_normal(), (root / c.window).lexically_normal());
        EXPECT_EQ(layout.library, root / c.library);
        EXPECT_EQ(layout.guide, root / c.guide);
        EXPECT_EQ(layout.examples, root / c.examples);
    }
}

// Only a mark that names an existing folder by its full path makes a build
// tree; anything else leaves the programs where they are.
TEST_F(InstallLayoutTest, AMarkWithoutASourceTreeIsIgnored) {
    for (const std::string& text : {std::string(""), std::string("src"), (root / "gone").string()}) {
        SCOPED_TRACE(text);
        mark("dist", text);
        const InstallLayout layout = qel::layout::layoutFor(root / "dist");
        EXPECT_EQ(layout.kind, Kind::Folder);
        EXPECT_EQ(layout.library, root / "dist" / "lib");
    }
}

// The programs of this build tree read the source tree's library.
TEST(RunningProgram, ABuildTreeReadsTheSourceTree) {
    const InstallLayout& layout = qel::layout::current();
    EXPECT_EQ(layout.kind, Kind::BuildTree);
    EXPECT_EQ(layout.library, fs::path(SOURCE_DIR) / "lib");
    EXPECT_EQ(layout.programs, qel::layout::runningProgramFolder());
}

}  // namespace
