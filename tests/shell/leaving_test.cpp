// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing typed is lost: every way out of a workspace window or of the
// program writes the editor's text to its file first, a failed write asks
// before anything goes, and the title shows a file that lacks its text.

#include "editor/input_window.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/qel_app.h"
#include "test_env.h"
#include "workspace/project.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSessionManager>
#include <QTemporaryDir>
#include <QWindow>

namespace {

// Each value needs a case in leave(): a value without one falls through to its last return, and a
// test that expects the way out to work fails.
enum class WayOut { Exit, CloseButton, CloseWorkspace, CloseWorkspaceWindow, Logout };

// A file that cannot be opened reads as "<missing>", so a comparison tells a lost file from an
// empty one.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the whole file. The QFile closes on return, so the bytes are on their way to disk
// before the caller goes on.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Not checked for null: a test must have called InitInstance first.
CMainFrame& frame() { return *CQelApp::instance()->MainFrame(); }

// Takes the way out; true when the window or the program went.
bool leave(WayOut way) {
    CMainFrame& main = frame();
    switch (way) {
    case WayOut::Exit: main.Action(qel::res::ID_EXIT)->trigger(); return !main.isVisible();
    case WayOut::CloseButton:
        // What the window manager's close button asks for.
        main.windowHandle()->close();
        return !main.isVisible();
    case WayOut::CloseWorkspace:
        main.Action(qel::res::ID_CLOSE_WORKSPACE)->trigger();
        return main.ChildFrames().isEmpty();
    case WayOut::CloseWorkspaceWindow:
        main.activeMdiChild()->close();
        // A window deleted through deleteLater goes only when the event loop runs. Delivering the
        // deferred deletes here lets the next line see the final list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return main.ChildFrames().isEmpty();
    case WayOut::Logout: {
        // The session manager's question before the user logs out; it was
        // cancelled when the program asked to.
        auto* manager = qApp->findChild<QSessionManager*>();
        // Without a manager there is nothing to pass to the signal, and false makes the calling
        // test fail instead of crash.
        if (!manager)
            return false;
        // Logging out leaves no window state to look at, so true only says that the question was
        // sent. The test has to judge by the file's bytes.
        emit qApp->commitDataRequest(*manager);
        return true;
    }
    }
    return false;
}

}  // namespace

// Every row runs between init() and cleanup(): the first installs a message handler that records
// and answers, the second shuts the application down. A test queues its answers in m_answers and
// reads the questions back from m_asked.
class LeavingTest final : public QObject {
    Q_OBJECT

private:
    // Shared by all rows, so a test must write its file anew before it relies on the contents.
    QTemporaryDir m_folder;
    QString m_path;
    // The first line of each message shown since init() or the last clear().
    QStringList m_asked;
    // Taken from the front, one per message. When the list is empty the handler falls back to its
    // defaults.
    QList<qel::MessageResult> m_answers;

    // Needs an open workspace window, so it must not be called after a way out that closed it.
    CInputWindow* editor() const { return frame().activeMdiChild()->EditorView(); }

    // A new workspace whose editor shows a file, with text typed into it.
    void openTyped(const QByteArray& before, const QString& typed) {
        QVERIFY(CQelApp::instance()->InitInstance({}));
        frame().Action(qel::res::ID_NEW_WORKSPACE)->trigger();
        m_path = m_folder.filePath(QStringLiteral("prog.lcp"));
        QVERIFY(writeBytes(m_path, before));
        CProject* project = frame().ActiveWorkspace();
        project->ShowFileInEditor(m_path, kNoTreeItem);
        QCOMPARE(editor()->GetFilePath(), m_path);
        // The typed text goes behind the old one: "old\n" and "new " give "old\nnew ".
        editor()->moveCursor(QTextCursor::End);
        editor()->insertPlainText(typed);
    }

private slots:
    void init() {
        // Both are written before a test calls InitInstance, so the startup already finds them.
        qel::settings::write(qel::settings::ShowSplashScreen, 0);
        qel::settings::write(qel::settings::AutoLoadProjectOnStartup, 0);
        m_asked.clear();
        m_answers.clear();
        qel::setMessageHandler([this](const qel::Message& message) {
            m_asked << message.text.section(QLatin1Char('\n'), 0, 0);
            if (!m_answers.isEmpty())
                return m_answers.takeFirst();
            // The fallback is No or Ok, never Retry, Discard or Cancel, so a test of a failed
            // write has to queue its own answers.
            return message.buttons == qel::MessageButtons::YesNoCancel ? qel::MessageResult::No
                                                                       : qel::MessageResult::Ok;
        });
    }
    void cleanup() {
        // Replaces the handler of init() before the shutdown: text whose folder a test removed is
        // discarded, so no question can hold up ExitInstance.
        qel::setMessageHandler([](const qel::Message& message) {
            return message.buttons == qel::MessageButtons::RetryDiscardCancel ? qel::MessageResult::Discard
                                                                              : qel::MessageResult::No;
        });
        // The main window may be missing, for instance when a test ended before InitInstance made
        // one.
        if (CQelApp::instance()->MainFrame())
            CQelApp::instance()->ExitInstance();
        // Reset only after ExitInstance, which may still ask something.
        qel::setMessageHandler({});
    }

    void everyWayOutWritesTheTypedText_data() {
        QTest::addColumn<WayOut>("way");
        QTest::newRow("File > Exit") << WayOut::Exit;
        QTest::newRow("the window manager's close button") << WayOut::CloseButton;
        QTest::newRow("Close Workspace") << WayOut::CloseWorkspace;
        QTest::newRow("closing the workspace window") << WayOut::CloseWorkspaceWindow;
        QTest::newRow("logging out") << WayOut::Logout;
    }
    void everyWayOutWritesTheTypedText() {
        QFETCH(WayOut, way);
        openTyped("define _a = \\x.x;\n", QStringLiteral("_a _a\n"));
        QVERIFY(leave(way));
        QCOMPARE(readBytes(m_path), QByteArray("define _a = \\x.x;\n_a _a\n"));
        // The handler records every message, so an empty list proves that a write that works asks
        // nothing.
        QCOMPARE(m_asked, QStringList());
    }

    // The folder is gone, so the write fails: Cancel keeps everything,
    // Retry writes once the folder is back, Discard lets the window go.
    void aFailedWriteAsksBeforeAnythingGoes_data() {
        // Logging out cannot be a row here: leave() returns true for it whenever a manager exists,
        // so the check for a refusal could not hold.
        QTest::addColumn<WayOut>("way");
        QTest::newRow("File > Exit") << WayOut::Exit;
        QTest::newRow("closing the workspace window") << WayOut::CloseWorkspaceWindow;
        QTest::newRow("Close Workspace") << WayOut::CloseWorkspace;
    }
    void aFailedWriteAsksBeforeAnythingGoes() {
        QFETCH(WayOut, way);
        const QString folder = m_folder.filePath(QStringLiteral("gone"));
        // Made again for each row, because the row before ended with the folder removed.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(CQelApp::instance()->InitInstance({}));
        frame().Action(qel::res::ID_NEW_WORKSPACE)->trigger();
        m_path = folder + QStringLiteral("/prog.lcp");
        QVERIFY(writeBytes(m_path, "old\n"));
        frame().ActiveWorkspace()->ShowFileInEditor(m_path, kNoTreeItem);
        editor()->insertPlainText(QStringLiteral("typed "));
        // The folder goes, not just the file: a write could create a missing file again, but not a
        // missing folder.
        QVERIFY(QDir(folder).removeRecursively());

        m_answers = {qel::MessageResult::Cancel};
        QVERIFY(!leave(way));
        QCOMPARE(m_asked.size(), 1);
        QVERIFY2(m_asked.front().startsWith(m_path + QStringLiteral(" could not be saved")),
                 qPrintable(m_asked.front()));
        QCOMPARE(frame().ChildFrames().size(), 1);
        // After Cancel the text must still count as unsaved, or the next way out would drop it
        // without a question.
        QVERIFY(editor()->HasUnsavedText());
        QVERIFY(editor()->toPlainText().startsWith(QStringLiteral("typed ")));

        // Retry fails again while the folder is missing, then writes.
        m_asked.clear();
        // The first write fails and gets Retry, the second fails and gets Cancel. That makes two
        // questions and a refusal.
        m_answers = {qel::MessageResult::Retry, qel::MessageResult::Cancel};
        QVERIFY(!editor()->WriteBackBeforeClosing());
        QCOMPARE(m_asked.size(), 2);
        QVERIFY(QDir().mkpath(folder));
        m_answers = {qel::MessageResult::Retry};
        QVERIFY(editor()->WriteBackBeforeClosing());
        // "typed " was inserted in front of "old\n", and the file is created again from the
        // editor's whole text.
        QCOMPARE(readBytes(m_path), QByteArray("typed old\n"));

        // Discard drops the changes and lets the window go.
        editor()->insertPlainText(QStringLiteral("more "));
        QVERIFY(QDir(folder).removeRecursively());
        // The assignment replaces the whole queue, so no answer left from an earlier step can be
        // taken first.
        m_answers = {qel::MessageResult::Discard};
        QVERIFY(leave(way));
    }

    void theTitleMarksAFileThatLacksItsTextAndSaveWorkspaceWritesIt() {
        // Nothing is typed yet, so the caption starts without a mark and can serve as the base for
        // the comparisons below.
        openTyped("old\n", QString());
        CProject* project = frame().ActiveWorkspace();
        CChildFrame* window = frame().activeMdiChild();
        const QString caption = window->windowTitle();
        QVERIFY(!caption.endsWith(QLatin1Char('*')));
        editor()->insertPlainText(QStringLiteral("new "));
        QCOMPARE(window->windowTitle(), caption + QStringLiteral(" *"));
        QVERIFY(frame().windowTitle().contains(caption + QStringLiteral(" *")));
        // Only the caption carries the mark; the title stays the plain name.
        QCOMPARE(project->GetTitle() + QStringLiteral(" *"), project->GetCaption());

        // Ctrl+S saves the workspace and the editor's text with it.
        const QString workspace = m_folder.filePath(QStringLiteral("ws.qel"));
        project->SetPathName(workspace);
        QVERIFY(writeBytes(workspace, QByteArray()));
        // The key is checked on the action, and the action is then triggered directly, so the test
        // needs no keyboard focus.
        QCOMPARE(frame().Action(qel::res::ID_SAVE_WORKSPACE)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        frame().Action(qel::res::ID_SAVE_WORKSPACE)->trigger();
        QCOMPARE(readBytes(m_path), QByteArray("old\nnew "));
        // The mark goes as soon as the file holds the text again.
        QCOMPARE(window->windowTitle(), caption);
    }
};

QEL_SHELL_TEST_MAIN(LeavingTest)
#include "leaving_test.moc"
