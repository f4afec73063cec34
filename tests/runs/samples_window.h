// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The samples workspace (with the library beside it) copied to a temporary
// folder and open in a window of a main frame, its documents carrying the
// Build menu: what the tests of the Build menu and of the evaluation line
// start from.

#include "build_test_support.h"
#include "console/cio_view.h"
#include "platform/settings_store.h"
#include "runs/interpreter_run.h"
#include "runs/project_build.h"
#include "runs/run_registry.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>

namespace qel::testing {

// Copies samples/ and lib/ of the source tree into `folder`.
inline bool copySamplesAndLibrary(const QString& folder) {
    for (const char* name : {"samples", "lib"}) {
        const QDir to(QDir(folder).filePath(QLatin1String(name)));
        QDir().mkpath(to.path());
        for (const QFileInfo& file :
             QDir(QStringLiteral(QEL_SOURCE_DIR "/") + QLatin1String(name)).entryInfoList(QDir::Files))
            if (!QFile::copy(file.filePath(), to.filePath(file.fileName())))
                return false;
    }
    return true;
}

class SamplesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(copySamplesAndLibrary(folder.path()));
        frame = std::make_unique<CMainFrame>();
        frame->show();
        project = dynamic_cast<CBuildProject*>(frame->OpenWorkspace(samplePath("samples.qel")));
        ASSERT_NE(project, nullptr);
    }
    // Stops a run that is still going, then closes the workspace.
    void TearDown() override {
        endRuns(project);
        frame->CloseAllWorkspaces();
        frame.reset();
    }

    CChildFrame* window() const { return frame->ChildFrames().front(); }
    QString samplePath(const QString& name) const { return folder.filePath(QStringLiteral("samples/") + name); }
    // What the main window's action of a command offers now.
    struct Shown {
        bool enabled;
        QString text;
        int check;
    };
    Shown update(int id) const {
        const QAction* action = frame->Action(id);
        return {action->isEnabled(), action->text(), action->isChecked() ? 1 : 0};
    }
    // Nothing runs, and the window shows it.
    bool idle() const {
        return !project->Build().IsRunning() && !project->Build().Interpreter() &&
               project->GetRunState() == WorkspaceRunState{};
    }
    // The console's text with its line ends.
    std::string consoleText() const {
        std::string text =
            window()->ConsoleView()->Channel()->WithText([](ConsoleText& t) { return std::string(t.Bytes()); });
        std::replace(text.begin(), text.end(), '\0', '\n');
        return text;
    }

    QTemporaryDir folder;
    std::unique_ptr<CMainFrame> frame;
    CBuildProject* project = nullptr;
};

}  // namespace qel::testing
