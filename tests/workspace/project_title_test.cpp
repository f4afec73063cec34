// SPDX-License-Identifier: GPL-3.0-or-later
// Titles of new workspaces are numbered for the whole run of the program, so
// this test runs in a program of its own.
#include "workspace/project.h"

#include <gtest/gtest.h>

namespace {

class MainWindow final : public ProjectAppServices {
public:
    bool MainWindowExists() override { return exists; }
    void AddToRecentFileList(const QString& path) override { recent << path; }
    bool exists = false;
    QStringList recent;
};

TEST(ProjectTitle, NewWorkspacesAreNumberedFromLCProj1) {
    MainWindow app;
    CProject::SetAppServices(&app);

    CProject tooEarly;
    EXPECT_FALSE(tooEarly.OnNewDocument());

    app.exists = true;
    CProject first, second, third;
    ASSERT_TRUE(first.OnNewDocument());
    ASSERT_TRUE(second.OnNewDocument());
    EXPECT_EQ(first.GetTitle(), "LCProj1");
    EXPECT_EQ(second.GetTitle(), "LCProj2");
    EXPECT_EQ(second.GetWorkspaceKey(), "LCProj2");

    // A workspace that already has a title keeps it.
    third.SetTitle("Mine");
    ASSERT_TRUE(third.OnNewDocument());
    EXPECT_EQ(third.GetTitle(), "Mine");
    CProject fourth;
    ASSERT_TRUE(fourth.OnNewDocument());
    EXPECT_EQ(fourth.GetTitle(), "LCProj3");
    EXPECT_TRUE(app.recent.isEmpty());
    CProject::SetAppServices(nullptr);
}

}  // namespace
