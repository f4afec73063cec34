// SPDX-License-Identifier: GPL-3.0-or-later
// A lambda program or library handed to the window on its command line, as a
// file manager does: it is shown in the last workspace when that lists it,
// else in a new untitled workspace that lists it.

#include "editor/input_window.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "shell/main_frame.h"
#include "shell/qel_app.h"
#include "shell/recent_file_list.h"
#include "test_env.h"
#include "workspace/project.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Gives back the path only when the file opened and the bytes were written in full, else a null
// QString. The file is closed when `file` goes out of scope, so its contents are on disk before a
// caller hands the path on.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

// Null both for no workspace and for two or more, so a test that checks the result also proves
// that no second workspace was opened.
CProject* onlyWorkspace(CQelApp& app) {
    const QList<CProject*> workspaces = app.MainFrame()->Workspaces();
    return workspaces.size() == 1 ? workspaces.front() : nullptr;
}

// The kind of the entry that lists `path`, or 0.
std::int32_t kindListing(const CProject& project, const QString& path) {
    for (const auto& entry : *project.GetFileList())
        if (entry->GetPath() == path)
            return entry->GetKind();
    return 0;
}

}  // namespace

class SourceOpeningTest final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Blanks File1 to File10, so a workspace remembered by an earlier test cannot list the
        // source and take it in.
        for (int i = 1; i <= 10; ++i)
            qel::settings::writeString(qel::settings::kRecentFileList, "File" + std::to_string(i), "");
        qel::settings::write(qel::settings::ShowSplashScreen, 0);
        qel::settings::write(qel::settings::AutoLoadProjectOnStartup, 1);
    }
    // The program's end, answering any question with its default button.
    void cleanup() {
        qel::setMessageHandler(qel::printMessageToStderr);
        if (CQelApp::instance()->MainFrame())
            CQelApp::instance()->ExitInstance();
        qel::setMessageHandler({});
    }

    void aSourceNoWorkspaceListsGoesIntoANewUntitledOne_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("program") << "fak.lcp" << int(EntryKind::InputFile);
        QTest::newRow("library") << "mine.lcl" << int(EntryKind::LibraryFile);
    }
    // The text is the same for both rows, so the expected kind can depend on nothing but the file
    // name.
    void aSourceNoWorkspaceListsGoesIntoANewUntitledOne() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QTemporaryDir folder;
        const QString source = writeFile(folder, name, QByteArray("define _i = ~x. x\n"));
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({source}));
        CProject* project = onlyWorkspace(app);
        QVERIFY(project);
        QVERIFY(project->NeedsFileNameToSave());
        QCOMPARE(kindListing(*project, source), kind);
        QCOMPARE(project->GetEditorView()->GetFilePath(), source);
        // value(0) yields an empty string for an empty list too, so this holds whether the first
        // entry is blank or absent: the untitled workspace has no path to remember.
        QVERIFY(recentFileList().Entries().value(0).isEmpty());
    }

    void aSourceTheLastWorkspaceListsOpensThere() {
        QTemporaryDir folder;
        const QString source = writeFile(folder, QStringLiteral("fak.lcp"), QByteArray("program ~x. x\n"));
        const QString workspace = folder.filePath(QStringLiteral("ws.qel"));
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({source}));
        QVERIFY(onlyWorkspace(app)->OnSaveDocument(workspace));
        // Ends the first session by hand, since InitInstance is called again below in the same
        // process. QtTest calls this slot once more after the test.
        cleanup();
        // Names the saved workspace as the latest one outright, so the second start does not
        // depend on what the first session left in the list.
        qel::settings::writeString(qel::settings::kRecentFileList, "File1", workspace.toStdString());
        QVERIFY(app.InitInstance({source}));
        CProject* project = onlyWorkspace(app);
        QVERIFY(project);
        QCOMPARE(project->GetPathName(), workspace);
        QCOMPARE(project->GetEditorView()->GetFilePath(), source);
    }
};

QEL_SHELL_TEST_MAIN(SourceOpeningTest)
#include "source_opening_test.moc"
