// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The samples workspace (with the library beside it) copied to a temporary
// folder and open in a window of a main frame whose workspace documents
// carry the Build menu: what the tests of the Build menu and of the
// evaluation line start from.

#include "build_test_support.h"
#include "console/cio_view.h"
#include "platform/doc_template.h"
#include "platform/settings_store.h"
#include "platform/win_app.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "runs/interpreter_run.h"
#include "runs/project_build.h"
#include "runs/run_registry.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>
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
        CDocTemplate workspaces(
            res::IDR_WORKSPACE, res::loadString(res::IDS_WORKSPACE_DOCUMENT), [] { return new CBuildProject(); },
            [](CDocument* document) -> CMDIChildWnd* { return new CChildFrame(document); });
        manager = new CDocManager(std::move(workspaces), frame.get());
        frame->SetDocManager(manager);
        frame->SetDocumentCommandTarget(manager);
        frame->show();
        project = dynamic_cast<CBuildProject*>(manager->OpenDocumentFile(samplePath("samples.qel")));
        ASSERT_NE(project, nullptr);
    }
    // Stops a run that is still going, then closes the workspace.
    void TearDown() override {
        if (project && project->Build().Interpreter()) {
            project->Build().Interpreter()->RequestStop();
            project->Build().Interpreter()->Resume();
            waitFor([this] { return !project->Build().Interpreter(); });
        }
        waitFor([] { return runs::threadCount() == 0; });
        settings::write(settings::MaxSteps, 10000);
        manager->CloseAllDocuments();
        frame.reset();
    }

    QString samplePath(const QString& name) const { return folder.filePath(QStringLiteral("samples/") + name); }
    CCmdUI update(int id) {
        CCmdUI ui(id);
        EXPECT_TRUE(project->OnUpdateCommand(ui));
        return ui;
    }
    // The console's text with its line ends.
    std::string consoleText() const {
        for (CView* view : project->GetViews())
            if (auto* console = dynamic_cast<CIoView*>(view)) {
                std::string text = console->Channel()->WithText([](ConsoleText& t) { return std::string(t.Bytes()); });
                std::replace(text.begin(), text.end(), '\0', '\n');
                return text;
            }
        return {};
    }

    CWinApp application;  // before the frame: the frame hands it the run indicator
    QTemporaryDir folder;
    std::unique_ptr<CMainFrame> frame;
    CDocManager* manager = nullptr;
    CBuildProject* project = nullptr;
};

}  // namespace qel::testing
