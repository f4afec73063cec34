// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and exit of the whole environment: the workspace named on the
// command line, the reopening of the last one, the remembered editor file,
// the window layout of a workspace and the exit prompt; a program or
// library handed over as a file manager does.

#include "console/cio_view.h"
#include "editor/input_window.h"
#include "platform/file_dialog.h"
#include "platform/killable_run.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/qel_app.h"
#include "shell/recent_file_list.h"
#include "test_env.h"
#include "workspace/project.h"
#include "workspace/tree/project_view.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QSplitter>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// A new workspace as the program saves it: root, libraries, descriptions.
const QByteArray kNewWorkspace = QByteArray::fromHex(
    "ffff0000070043 4f624c697374 0300"
    "ffff01000c00 4350726f6a65637446696c65 01000000 07 50726f6a656374 00"
    "0380 04000000 09 4c6962726172696573 00"
    "0380 06000000 0c 4465736372697074696f6e73 00");

// A failed open or a short write gives an empty string instead of a path. The QFile closes on
// return, so the program under test reads complete contents.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The list lives in the settings store, which outlasts a single test, so its ten slots have to be
// blanked before each start.
void forgetRecentWorkspaces() {
    for (int i = 1; i <= 10; ++i)
        qel::settings::writeString(qel::settings::kRecentFileList, "File" + std::to_string(i), "");
}

CChildFrame* activeChild(CQelApp& app) { return app.MainFrame()->activeMdiChild(); }

// What the user's choice of the command does.
void trigger(CQelApp& app, int id) { app.MainFrame()->Action(id)->trigger(); }

// Null for none and for several, so checking the result also checks that nothing else was opened
// beside the expected workspace.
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

// A listed thread that the exit prompt counts and nothing else.
struct IdleRun final : qel::KillableRun {
    // Nothing runs behind this object: stopping it is a no-op, and WaitEnded reports the end at
    // once without looking at its timeout, so a caller that waits for it is not held up.
    void ForceExit() override {}
    void Silence() override {}
    bool WaitEnded(int) override { return true; }
};

}  // namespace

// The tests share one CQelApp instance and one settings store. QtTest runs init() and cleanup()
// around each test and each data row, so every case starts from the settings below and ends with
// the program shut down. A test that needs two sessions calls ExitInstance() or cleanup() itself
// before starting again.
class StartupTest final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        forgetRecentWorkspaces();
        qel::settings::write(qel::settings::ShowSplashScreen, 0);
        // Reopening the last workspace is on by default here; tests that need another value write
        // it before InitInstance, which comes too late to change it afterwards.
        qel::settings::write(qel::settings::AutoLoadProjectOnStartup, 1);
    }
    // The program's end, answering any question with its default button.
    void cleanup() {
        // Has to be in place before ExitInstance, which may ask questions. It also replaces a
        // handler left by a test that stopped early, whose lambda refers to locals that no longer
        // exist.
        qel::setMessageHandler(qel::printMessageToStderr);
        if (CQelApp::instance()->MainFrame())
            CQelApp::instance()->ExitInstance();
        qel::setMessageHandler({});
    }

    void withoutArgumentsAndAnEmptyListNothingOpens() {
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({}));
        QVERIFY(app.MainFrame()->Workspaces().isEmpty());
        // With no workspace window the main frame carries its own menu; the workspace menu comes
        // with the first workspace.
        QCOMPARE(app.MainFrame()->CurrentMenuId(), qel::res::IDR_MAINFRAME);
    }

    void namedWorkspaceOpensWhateverTheAutoLoadSetting() {
        QTemporaryDir folder;
        const QString path = writeFile(folder, QStringLiteral("ws.qel"), kNewWorkspace);
        // With auto-load off and the recent list blanked by init(), the command line is the one
        // remaining reason for a workspace to open.
        qel::settings::write(qel::settings::AutoLoadProjectOnStartup, 0);
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({path}));
        QCOMPARE(app.MainFrame()->Workspaces().size(), 1);
        QCOMPARE(app.MainFrame()->Workspaces().front()->GetPathName(), path);
        QCOMPARE(app.MainFrame()->CurrentMenuId(), qel::res::IDR_WORKSPACE);
        // Opening a named workspace puts it at the head of the recent list, unlike the untitled
        // workspace made for a source.
        QCOMPARE(recentFileList().Entries().value(0), path);
    }

    void aWorkspaceThatCannotBeOpenedEndsTheStart() {
        QTemporaryDir folder;
        const QString path = writeFile(folder, QStringLiteral("bad.qel"), QByteArray("not a workspace"));
        int boxes = 0;
        CQelApp& app = *CQelApp::instance();
        // Behind the box the main window has no workspace window yet.
        QList<int> menusBehind;
        // Runs inside InitInstance, while the start is still failing. The menus are updated first
        // so that the recorded id reflects the windows present at that moment and not an earlier
        // state.
        qel::setMessageHandler([&](const qel::Message&) {
            ++boxes;
            app.MainFrame()->updateMenus();
            menusBehind << app.MainFrame()->CurrentMenuId() << int(app.MainFrame()->ChildFrames().size());
            return qel::MessageResult::Ok;
        });
        QVERIFY(!app.InitInstance({path}));
        // The handler captures locals by reference, so it is removed before they go out of scope.
        qel::setMessageHandler({});
        QVERIFY(boxes >= 1);  // the workspace said why
        // Each box appends two values, the menu id and the number of child windows, so the first
        // two belong to the first box. Later boxes are not compared.
        QCOMPARE(menusBehind.mid(0, 2), (QList<int>{qel::res::IDR_MAINFRAME, 0}));
    }

    // A program or library handed over as a file manager does goes to the
    // last workspace when that lists it, else into a new untitled one.
    void aSourceNoWorkspaceListsGoesIntoANewUntitledOne_data() {
        // The kind is stored as int because QCOMPARE needs both sides to have the same type, and
        // kindListing() returns an integer, not an EntryKind.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("program") << "fak.lcp" << int(EntryKind::InputFile);
        QTest::newRow("library") << "mine.lcl" << int(EntryKind::LibraryFile);
    }
    void aSourceNoWorkspaceListsGoesIntoANewUntitledOne() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QTemporaryDir folder;
        // Both rows write the same text, so a program and a library can be told apart by the
        // extension alone.
        const QString source = writeFile(folder, name, QByteArray("define _i = ~x. x\n"));
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({source}));
        CProject* project = onlyWorkspace(app);
        QVERIFY(project);
        QVERIFY(project->NeedsFileNameToSave());
        // A source that was opened but not listed would give 0 here, so this checks the entry as
        // well as its kind.
        QCOMPARE(kindListing(*project, source), kind);
        QCOMPARE(project->GetEditorView()->GetFilePath(), source);
        QVERIFY(recentFileList().Entries().value(0).isEmpty());
    }

    // The named source wins over the file the workspace showed last, in the
    // editor and in the title.
    void aSourceTheLastWorkspaceListsOpensThere() {
        QTemporaryDir folder;
        const QString source = writeFile(folder, QStringLiteral("fak.lcp"), QByteArray("program ~x. x\n"));
        const QString other = writeFile(folder, QStringLiteral("other.lcp"), QByteArray("program ~y. y\n"));
        const QString workspace = folder.filePath(QStringLiteral("ws.qel"));
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({source}));
        QVERIFY(onlyWorkspace(app)->OnSaveDocument(workspace));
        // The first session exists to produce a workspace file that lists the source. It must be
        // over before the settings are planted, or its exit could overwrite them.
        cleanup();
        qel::settings::writeString(qel::settings::kRecentFileList, "File1", workspace.toStdString());
        // The remembered editor file is stored under the folder of the workspace, with a closing
        // slash, and not under its file name: for /tmp/a/ws.qel the key is /tmp/a/.
        const QString key = QFileInfo(workspace).absolutePath() + QLatin1Char('/');
        // Plants a different file as the one shown last. Without it the source could appear in the
        // editor merely because it was remembered, and the test would not show that the command
        // line wins.
        qel::settings::writeString(qel::settings::kProjects + key.toStdString(), qel::settings::AutoLoadFileName,
                                   other.toStdString());
        QVERIFY(app.InitInstance({source}));
        CProject* project = onlyWorkspace(app);
        QVERIFY(project);
        QCOMPARE(project->GetPathName(), workspace);
        QCOMPARE(project->GetEditorView()->GetFilePath(), source);
        // The title is set from the event loop after the start, so it has to be given a turn
        // before it is read.
        QCoreApplication::processEvents();
        QVERIFY2(project->GetTitle().endsWith(QStringLiteral(" - ") + source), qPrintable(project->GetTitle()));
    }

    // The third row fixes that the setting is compared with 1 and not treated as a flag: 2 is
    // non-zero, yet nothing opens.
    void lastWorkspaceReopensOnlyWhenAutoLoadIsOne_data() {
        QTest::addColumn<int>("autoLoad");
        QTest::addColumn<bool>("opens");
        QTest::newRow("on") << 1 << true;
        QTest::newRow("off") << 0 << false;
        QTest::newRow("two counts as off") << 2 << false;
    }
    void lastWorkspaceReopensOnlyWhenAutoLoadIsOne() {
        QFETCH(int, autoLoad);
        QFETCH(bool, opens);
        QTemporaryDir folder;
        const QString path = writeFile(folder, QStringLiteral("last.qel"), kNewWorkspace);
        qel::settings::writeString(qel::settings::kRecentFileList, "File1", path.toStdString());
        qel::settings::write(qel::settings::AutoLoadProjectOnStartup, autoLoad);
        CQelApp& app = *CQelApp::instance();
        // No argument is given, so a workspace can come from File1 and nowhere else.
        QVERIFY(app.InitInstance({}));
        QCOMPARE(app.MainFrame()->Workspaces().size(), opens ? 1 : 0);
    }

    void reopenedWorkspaceShowsItsLastEditorFile() {
        QTemporaryDir folder;
        const QString workspace = writeFile(folder, QStringLiteral("ws.qel"), kNewWorkspace);
        const QString program = writeFile(folder, QStringLiteral("fak.lcp"), QByteArray("define _fak = 1;\n"));
        CQelApp& app = *CQelApp::instance();
        {
            QVERIFY(app.InitInstance({workspace}));
            auto* project = dynamic_cast<CProject*>(app.MainFrame()->Workspaces().front());
            QVERIFY(project);
            // The program file is not an entry of this workspace, so it is shown without a tree
            // item. What the next session restores is therefore the remembered path, not a
            // selection in the tree.
            project->ShowFileInEditor(program, kNoTreeItem);
            QCOMPARE(project->GetEditorView()->GetFilePath(), program);
            // Ends the first session so that the remembered file has to survive outside the
            // program's memory. The project pointer is confined to this block because it must not
            // be used after the exit.
            app.ExitInstance();
        }
        QVERIFY(app.InitInstance({workspace}));
        auto* project = dynamic_cast<CProject*>(app.MainFrame()->Workspaces().front());
        // The second session shows no file itself, so the path must have been carried over from
        // the first.
        QCOMPARE(project->GetEditorView()->GetFilePath(), program);
        // The pending title is applied once the open has been shown.
        QCoreApplication::processEvents();
        QVERIFY(project->GetTitle().endsWith(QStringLiteral(" - ") + program));
        const QString title = app.MainFrame()->windowTitle();
        // The main window puts the title of the workspace window in brackets after its own name.
        QCOMPARE(title, QStringLiteral("Qelwright - [%1]").arg(project->GetTitle()));
        // A second turn of the event loop must leave the title as it is; a title built from its
        // own previous text would grow with each update.
        QCoreApplication::processEvents();
        QCOMPARE(app.MainFrame()->windowTitle(), title);
    }

    void anEntryThatIsNoRegularFileIsRefusedWithoutReading() {
        QTemporaryDir folder;
        const QString workspace = writeFile(folder, QStringLiteral("ws.qel"), kNewWorkspace);
        const QString fifo = folder.filePath(QStringLiteral("fifo.lcp"));
        // mkfifo takes a native byte string, hence encodeName, and returns 0 on success. Nothing
        // ever writes to this FIFO, so a plain blocking open for reading would not return.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({workspace}));
        auto* project = dynamic_cast<CProject*>(app.MainFrame()->Workspaces().front());
        QVERIFY(project);
        // A FIFO would block the window in open(), /dev/zero would fill memory.
        for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
            project->ShowFileInEditor(path, kNoTreeItem);
            // The refusal is checked on both routes, through the project above and directly on the
            // editor, because either can be asked to show a path.
            QVERIFY(!project->GetEditorView()->LoadFile(path));
            // A refused path must not become the editor's file name either, or a later save or
            // restore could go to it.
            QVERIFY(project->GetEditorView()->GetFilePath() != path);
        }
    }

    void newWindowShowsTheSameWorkspaceAndCloseWorkspaceClosesBoth() {
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({}));
        trigger(app, qel::res::ID_NEW_WORKSPACE);
        QCOMPARE(app.MainFrame()->Workspaces().size(), 1);
        CProject* document = app.MainFrame()->Workspaces().front();
        QVERIFY(document->GetTitle().startsWith(QStringLiteral("LCProj")));
        // Adds a second window on the same document, so the number of child windows becomes 2; its
        // title carries :2 to tell it from the first.
        trigger(app, qel::res::ID_WINDOW_NEW);
        QCOMPARE(app.MainFrame()->ChildFrames().size(), 2);
        QCOMPARE(app.MainFrame()->ChildFrames().size(), 2);
        QVERIFY(app.MainFrame()->ChildFrames().back()->windowTitle().endsWith(QStringLiteral(":2")));
        // An unmodified document closes without a save question, which keeps a message box out of
        // this test.
        document->SetModifiedFlag(false);
        trigger(app, qel::res::ID_CLOSE_WORKSPACE);
        // The windows may be gone only after the event loop has run, so this polls instead of
        // checking once.
        QTRY_VERIFY(app.MainFrame()->Workspaces().isEmpty());
        QVERIFY(app.MainFrame()->ChildFrames().isEmpty());
        QCOMPARE(app.MainFrame()->CurrentMenuId(), qel::res::IDR_MAINFRAME);
    }

    void windowsStayMaximizedAndNewWindowsLeaveTheEditorRoom() {
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({}));
        // The height checks below need a main window tall enough for console and editor together,
        // and the sizes are reliable only once it has been exposed.
        app.MainFrame()->resize(1280, 900);
        QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
        trigger(app, qel::res::ID_NEW_WORKSPACE);
        trigger(app, qel::res::ID_NEW_WORKSPACE);
        QCOMPARE(app.MainFrame()->ChildFrames().size(), 2);
        QVERIFY(activeChild(app)->isMaximized());

        // Closing the maximized one leaves the other maximized.
        activeChild(app)->Project()->SetModifiedFlag(false);
        trigger(app, qel::res::ID_CLOSE_WORKSPACE);
        QTRY_COMPARE(app.MainFrame()->ChildFrames().size(), 1);
        QTRY_VERIFY(app.MainFrame()->ChildFrames().front()->isMaximized());

        // A new window beside a restored one is big enough for the console
        // at its preferred height and an editor of many lines.
        CChildFrame* first = app.MainFrame()->ChildFrames().front();
        // Restoring the remaining window takes the area out of its maximized state, so the next
        // window opens at a computed size.
        first->showNormal();
        trigger(app, qel::res::ID_WINDOW_NEW);
        CChildFrame* second = app.MainFrame()->ChildFrames().back();
        QVERIFY(second && second != first);
        QVERIFY(!second->isMaximized());
        // The preferred height has to rise above 140 before it can serve as a measure; comparing
        // the pane earlier could match a value that is still about to change.
        QTRY_VERIFY(second->ConsolePreferredHeight() > 140);
        QTRY_COMPARE(second->ConsolePane()->height(), second->ConsolePreferredHeight());
        QVERIFY2(second->EditorView()->height() >= 150, qPrintable(QString::number(second->EditorView()->height())));
        // The restored window must be no smaller than the new one, with one pixel allowed for
        // rounding.
        QVERIFY(first->height() >= second->height() - 1);
        // Wholly inside the workspace area.
        QVERIFY(app.MainFrame()->mdiArea()->viewport()->rect().contains(second->geometry()));

        // Cascade gives every window the size a new one gets, not the
        // bare size of its panes.
        trigger(app, qel::res::ID_WINDOW_CASCADE);
        for (CChildFrame* child : app.MainFrame()->ChildFrames()) {
            // Polled for each window because cascading resizes them and the splitters follow with
            // their own layout.
            QTRY_COMPARE(child->ConsolePane()->height(), child->ConsolePreferredHeight());
            QVERIFY2(child->EditorView()->height() >= 150, qPrintable(QString::number(child->EditorView()->height())));
        }
        // Both windows show this one document, so clearing the flag once lets cleanup() exit
        // without a save question.
        second->Project()->SetModifiedFlag(false);
    }

    // In each row the two results add up to the height. At 600 the console gets its 200 and the
    // editor the remaining 400. At 220 the editor would be left with 20, so it keeps 50 and the
    // console gets 170. At 100 the editor again keeps 50 and the console gets 50. At 30 not even
    // the editor's 50 fit, so it takes everything and the console gets 0.
    void childRowsKeepTheConsoleAtItsPreferredHeight_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("console");
        QTest::addColumn<int>("editorRow");
        QTest::addColumn<int>("consoleRow");
        QTest::newRow("room for both") << 600 << 200 << 400 << 200;
        QTest::newRow("editor at its minimum") << 220 << 200 << 50 << 170;
        QTest::newRow("smaller than the console") << 100 << 140 << 50 << 50;
        QTest::newRow("smaller than the minimum") << 30 << 140 << 30 << 0;
    }
    void childRowsKeepTheConsoleAtItsPreferredHeight() {
        QFETCH(int, height);
        QFETCH(int, console);
        QFETCH(int, editorRow);
        QFETCH(int, consoleRow);
        // The split is plain arithmetic on two numbers, so it is tested without starting the
        // program or showing a window.
        const qel::RowHeights rows = qel::childRowHeights(height, console);
        QCOMPARE(rows.editor, editorRow);
        QCOMPARE(rows.console, consoleRow);
    }

    void workspaceWindowHasTreeLeftEditorAboveConsole() {
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({}));
        app.MainFrame()->resize(1200, 800);
        trigger(app, qel::res::ID_NEW_WORKSPACE);
        CChildFrame* child = activeChild(app);
        QVERIFY(child);
        QVERIFY(child->IsLayoutReady());
        // Index 0 is the left or upper pane of a splitter: the tree stands beside the inner
        // splitter, which stacks the editor over the console.
        QCOMPARE(child->OuterSplitter()->widget(0), child->TreeView());
        QCOMPARE(child->OuterSplitter()->widget(1), child->InnerSplitter());
        QCOMPARE(child->InnerSplitter()->widget(0), child->EditorView());
        QCOMPARE(child->InnerSplitter()->widget(1), child->ConsolePane());
        // The console view may sit at any depth inside its pane, so ancestry is checked and not
        // the direct parent.
        QVERIFY(child->ConsolePane()->isAncestorOf(child->ConsoleView()));
        QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));

        // Whatever the window's size, the console keeps its preferred height
        // (measured against the workspace area once shown) and the editor
        // takes the rest, also after the user dragged the bar.
        QTRY_VERIFY(child->ConsolePreferredHeight() > 140);
        for (QSize size : {QSize(1200, 800), QSize(900, 700), QSize(1000, 760)}) {
            // Stands in for a user who drags the bar almost to the top, 10 for the editor against
            // 1000 for the console. The first size is the one already requested above, so that
            // round has to recover from the drag without relying on a new window size.
            child->InnerSplitter()->setSizes({10, 1000});
            app.MainFrame()->resize(size);
            QTRY_COMPARE(child->ConsolePane()->height(), child->ConsolePreferredHeight());
        }
        // Two pixels of play are allowed for the way the splitter shares out its width.
        QVERIFY(qAbs(child->TreeView()->width() - CChildFrame::kTreeWidth) <= 2);
    }

    void openWorkspaceAddsTheExtensionStartsInTheWorkspaceFolderAndReportsAMissingName() {
        QTemporaryDir folder;
        const QString first = writeFile(folder, QStringLiteral("first.qel"), kNewWorkspace);
        writeFile(folder, QStringLiteral("second.qel"), kNewWorkspace);
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({first}));
        QList<qel::FileDialogRequest> asked;
        // Both names are typed without an extension: second.qel exists and missing.qel does not,
        // so one dialog succeeds and the other fails.
        QStringList typed{QStringLiteral("second"), QStringLiteral("missing")};
        qel::setFileChooser([&](const qel::FileDialogRequest& request) {
            asked << request;
            // Each dialog takes the next name, so the two triggers below use up the list exactly;
            // another trigger would need another name here.
            return std::optional<QString>(folder.filePath(typed.takeFirst()));
        });
        QStringList boxes;
        qel::setMessageHandler([&](const qel::Message& message) {
            boxes << message.text;
            return qel::MessageResult::Ok;
        });
        trigger(app, qel::res::ID_OPEN_WORKSPACE);
        trigger(app, qel::res::ID_OPEN_WORKSPACE);
        // cleanup() resets the message handler but not the file chooser, so it has to be removed
        // here, before the locals it captures are gone.
        qel::setFileChooser({});
        qel::setMessageHandler({});
        QCOMPARE(app.MainFrame()->Workspaces().size(), 2);
        QCOMPARE(app.MainFrame()->Workspaces().back()->GetPathName(), folder.filePath("second.qel"));
        // Exactly one box means the first dialog opened its file without complaint. The name in
        // the text ends in .qel, which shows that the extension was added before the file was
        // looked up.
        QCOMPARE(boxes, QStringList{QStringLiteral("%1 was not found.").arg(folder.filePath("missing.qel"))});
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].folder, QFileInfo(folder.path()).absoluteFilePath());
        QCOMPARE(asked[0].defaultExtension, QStringLiteral("qel"));
        // The dialog must let an unknown name through, since the message about a missing file
        // comes from the program after the dialog has closed.
        QVERIFY(!asked[0].fileMustExist);
        // Label and pattern alternate, separated by bars, and a double bar ends the list.
        QCOMPARE(asked[0].filter, QStringLiteral("QEL-Developer Project Files (*.qel)|*.qel|All-Files (*.*)|*.*||"));
    }

    void previewPagesAreReadAtStartAndWrittenAtExitWhenSet() {
        // Written before InitInstance because the value is read at the start.
        qel::settings::write(qel::settings::PreviewPages, 2);
        CQelApp& app = *CQelApp::instance();
        {
            QVERIFY(app.InitInstance({}));
            QCOMPARE(app.PreviewPages(), 2);
            // Zero is a value the exit leaves out: the stored 2 survives, as the check after this
            // block shows, whereas the 1 set in the second session is stored.
            app.SetPreviewPages(0);  // not written back
            app.ExitInstance();
        }
        QCOMPARE(qel::settings::read(qel::settings::PreviewPages), 2);
        QVERIFY(app.InitInstance({}));
        app.SetPreviewPages(1);
        app.ExitInstance();
        QCOMPARE(qel::settings::read(qel::settings::PreviewPages), 1);
        // init() does not touch this setting, so it is put back here to keep the value from
        // reaching later tests.
        qel::settings::write(qel::settings::PreviewPages, 0);
    }

    void loggingOutAsksLikeClosingAndCancelKeepsTheSession() {
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({}));
        trigger(app, qel::res::ID_NEW_WORKSPACE);
        CProject* document = app.MainFrame()->Workspaces().front();
        document->SetModifiedFlag(true);
        auto thread = std::make_shared<IdleRun>();
        // Makes the exit prompt appear: the expected text below is built with counts 0 and 1, for
        // no process and one thread.
        app.AddThread(thread);
        QStringList asked;
        qel::setMessageHandler([&](const qel::Message& message) {
            asked << message.text;
            // The two questions differ in their buttons. The exit prompt is answered with No,
            // which lets the closing go on, and the save question with Cancel, which is what stops
            // it.
            return message.buttons == qel::MessageButtons::YesNoCancel ? qel::MessageResult::Cancel
                                                                       : qel::MessageResult::No;
        });
        QVERIFY(!app.QueryEndSession());
        qel::setMessageHandler({});
        // The order matters: running work is asked about first, then the modified document. Had
        // the first answer ended the matter, the second text would be missing.
        QCOMPARE(asked, (QStringList{qel::exitPromptText(0, 1),
                                     QStringLiteral("Save changes to %1?").arg(document->GetTitle())}));
        QCOMPARE(app.MainFrame()->Workspaces().size(), 1);
        // With the thread gone and the document unmodified, cleanup() has nothing left to ask
        // about.
        app.RemoveThread(thread.get());
        document->SetModifiedFlag(false);
    }

    void exitPromptCountsAndNoStillCloses() {
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({}));
        auto thread = std::make_shared<IdleRun>();
        // A real child process that runs for 30 seconds, long enough to be still alive when the
        // prompt counts it.
        std::shared_ptr<qel::ChildProcess> process = qel::ChildProcess::start("/bin/sleep", {"30"}).process;
        QVERIFY(process);
        app.AddThread(thread);
        app.AddProcess(process);
        QStringList asked;
        qel::setMessageHandler([&](const qel::Message& message) {
            asked << message.text;
            return qel::MessageResult::No;
        });
        // Returns true although the prompt was answered with No, so that answer does not hold the
        // window open.
        QVERIFY(app.OnCloseMainWindow());
        qel::setMessageHandler({});
        // One process and one thread share a single prompt; no save question follows, as no
        // document is open.
        QCOMPARE(asked, QStringList{qel::exitPromptText(1, 1)});
        // Both are taken off the lists by their raw pointers before cleanup() runs, so the exit
        // that follows does not count them again. The local shared pointers keep the objects alive
        // until the test returns.
        app.RemoveThread(thread.get());
        app.RemoveProcess(process.get());
    }
};

QEL_SHELL_TEST_MAIN(StartupTest)
#include "startup_test.moc"
