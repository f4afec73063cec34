// SPDX-License-Identifier: GPL-3.0-or-later
// The Tests category on stored workspace files: one written before test
// files existed (course.qel) and the same workspace with a test file
// (course_tests.qel).  Each opens with a Tests category, and is written back
// byte for byte; without test files the category is not written at all.
#include "workspace/project.h"

#include "tests/support/scratch_folder.h"
#include "workspace/tree_parents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using qel::workspace::TreePlacement;

std::string readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class TestGroupTest : public ::testing::Test {
protected:
    // A copy of the fixture in a folder of the test's own, where its
    // relative paths lead.
    QString copyOf(const char* fixture) {
        const std::string bytes = readBytes(std::string(WORKSPACE_FIXTURES) + "/" + fixture);
        EXPECT_FALSE(bytes.empty()) << fixture;
        return QString::fromStdString(folder.write(fixture, bytes));
    }
    std::string fixture(const char* name) const { return readBytes(std::string(WORKSPACE_FIXTURES) + "/" + name); }
    std::vector<std::int32_t> kinds(const CProject& doc) const {
        std::vector<std::int32_t> out;
        for (const auto& entry : *doc.GetFileList())
            out.push_back(entry->GetKind());
        return out;
    }

    qel::testing::ScratchFolder folder;
};

const std::vector<std::int32_t> kCourse = {1, 3, 8, 9, 10, 11, 12, 13, 4, 5, 6, 7};

TEST_F(TestGroupTest, AnOlderWorkspaceOpensWithAnEmptyTestsCategoryAndSavesAsItWas) {
    const QString path = copyOf("course.qel");
    CProject doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    std::vector<std::int32_t> expected = kCourse;
    expected.push_back(EntryKind::TestCategory);
    EXPECT_EQ(kinds(doc), expected);
    EXPECT_EQ(doc.GetFileList()->back()->GetName(), "Tests");
    EXPECT_FALSE(doc.IsModified());
    // The category stands under the root beside the libraries.
    const std::vector<TreePlacement> placements = qel::workspace::placeTreeItems(*doc.GetFileList());
    EXPECT_EQ(placements.back(), (TreePlacement{0, qel::workspace::TreePicture::FolderClosed}));

    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(readBytes(path.toStdString()), fixture("course.qel"));
}

TEST_F(TestGroupTest, AWorkspaceWithTestsSavesThemAndWithoutThemAsBefore) {
    const QString path = copyOf("course_tests.qel");
    CProject doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    std::vector<std::int32_t> expected = kCourse;
    expected.insert(expected.end(), {EntryKind::TestCategory, EntryKind::TestFile});
    EXPECT_EQ(kinds(doc), expected);
    const CProjectFile* test = doc.GetFileList()->back().get();
    EXPECT_EQ(test->GetPath().toStdString(), folder.path("fact.lct"));
    EXPECT_EQ(qel::workspace::placeTreeItems(*doc.GetFileList()).back(),
              (TreePlacement{12, qel::workspace::TreePicture::File}));

    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(readBytes(path.toStdString()), fixture("course_tests.qel"));

    ASSERT_TRUE(doc.RemoveEntry(test));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(readBytes(path.toStdString()), fixture("course.qel"));
}

}  // namespace
