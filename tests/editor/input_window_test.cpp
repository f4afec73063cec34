// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/input_window.h"
#include "core/run_console.h"
#include "editor/editor_host.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <memory>

// Drives the editor widget on real files in a temporary folder, with a fake host in place of the
// application. The fixture attaches the host before each test; a test then loads a file, edits or
// sends focus events, and compares the bytes on disk with what the host recorded. Losing the focus
// is itself a way to save, so many tests use it instead of an explicit command. Modal dialogs
// block their caller, so a helper must be armed before the command that opens one. The tests near
// the end cover text that could not be saved and editors that are destroyed.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

class FakeConsole final : public qel::RunConsole {
public:
    // Both ways of writing end up in the same string, so a test can compare the whole console
    // output, or check that there was none.
    int consolePrintf(std::string_view text) override { return writeString(text); }
    int writeString(std::string_view text) override {
        written += text;
        return int(text.size());
    }
    void openOutputFile(const std::string&) override {}
    void closeOutputFile() override {}
    std::string written;
};

// Records what the editor asks of its workspace and of the application:
// what ShowLastError would show and the wait cursors; keeps a printer.
class FakeHost final : public qel::EditorHost {
public:
    qel::RunConsole* GetEditorConsole() override { return &console; }
    void OnViewActivated(qel::ViewKind view) override { activations.push_back(static_cast<int>(view)); }
    void SetCaption(const QString& suffix) override { caption = suffix; }
    // This key turns up again in the settings path and in the printed header that the tests
    // expect.
    QString GetWorkspaceKey() const override { return QStringLiteral("Workspace7"); }
    QString GetDocumentPath() const override { return {}; }
    std::optional<QString> GetSelectedEntryPath() const override { return selected; }
    void UpdateDefinitions(const std::optional<QStringList>& names) override {
        // Calls are counted apart from the value, because an update that carries no list would
        // otherwise look the same as no update.
        ++definitionUpdates;
        definitions = names;
    }
    void SetMessagePaneText(const QString& text) override { messagePane = text; }
    void SetLineColumnPaneText(const QString& text) override { lineColumnPane = text; }
    void ActivateEditorPane() override { ++paneActivations; }
    // errno is read at the moment of the call, so the editor must report a failure before another
    // system call can change it.
    void ShowLastError() override { shown << qel::systemErrorText(errno); }
    void DoWaitCursor(int code) override { waitCursors << code; }
    QPrinter* Printer() override { return &printer; }
    int PreviewPages() const override { return previewPages; }
    void SetPreviewPages(int pages) override { previewPages = pages; }

    FakeConsole console;
    std::vector<int> activations;
    // Differs from an empty caption, so a test that expects an empty one cannot pass on the start
    // value.
    QString caption = QStringLiteral("unset");
    std::optional<QString> selected;
    int definitionUpdates = 0;
    std::optional<QStringList> definitions;
    QString messagePane;
    QString lineColumnPane;
    int paneActivations = 0;
    QStringList shown;
    QList<int> waitCursors;
    QPrinter printer;
    int previewPages = 0;
};

// The editor's commands by name, for tables of their states.
enum Command { Save, Copy, Cut, Paste, Undo, Delete, Find, FindNext, Replace, Print, PrintPreview };

QByteArray readBytes(const QString& path) {
    QFile file(path);
    // The marker keeps a missing file apart from an empty one and shows up in the failure message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT leaves just this helper; the calling test is marked as failed but runs on.
    // The file is closed, and its bytes flushed, when the QFile goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class InputWindowTest : public testing::Test {
protected:
    void SetUp() override { editor.SetHost(&host); }

    // With the default name each call rewrites the same main.lcp, so a test that needs two files
    // at once must pass a name.
    QString fileWith(const QByteArray& bytes, const QString& name = QStringLiteral("main.lcp")) {
        const QString path = dir.filePath(name);
        writeBytes(path, bytes);
        return path;
    }
    QString loaded(const QByteArray& bytes) {
        const QString path = fileWith(bytes);
        editor.LoadFile(path);
        return path;
    }
    // The event is sent straight to the editor, so no window has to be visible, and it has been
    // handled by the time sendEvent returns. The reason is neither a popup nor the menu bar, for
    // which the editor would not save.
    void loseFocus() {
        QFocusEvent event(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(&editor, &event);
    }
    // The caret ends at `position`. A position below the anchor gives a selection extended to the
    // left, and equal values give a bare caret without selection.
    void placeSelection(int anchor, int position) {
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }
    bool enabled(Command command) const {
        // The state is asked for anew on each call, so a check reflects the selection and text of
        // that moment.
        const CInputWindow::CommandState state = editor.Commands();
        switch (command) {
        case Save: return state.save;
        case Copy: return state.copy;
        case Cut: return state.cut;
        case Paste: return state.paste;
        case Undo: return state.undo;
        case Delete: return state.deleteSelection;
        case Find: return state.find;
        case FindNext: return state.findNext;
        case Replace: return state.replace;
        case Print: return state.print;
        case PrintPreview: return state.printPreview;
        }
        return false;
    }
    void run(Command command) {
        switch (command) {
        case Save: editor.SaveFile(); break;
        case Copy: editor.copy(); break;
        case Cut: editor.cut(); break;
        case Paste: editor.paste(); break;
        case Undo: editor.undo(); break;
        case Delete: editor.DeleteSelection(); break;
        case Find: editor.OpenFind(); break;
        case FindNext: editor.FindNext(); break;
        case Replace: editor.OpenReplace(); break;
        case Print: editor.PrintFile(); break;
        case PrintPreview: editor.PreviewFile(); break;
        }
    }

    // Members are destroyed in reverse order, so the editor goes first. Its destructor may still
    // write text to a file and clear a pane, which needs both the folder and the host alive.
    QTemporaryDir dir;
    FakeHost host;
    CInputWindow editor;
};

TEST_F(InputWindowTest, SavedFileKeepsEveryByte) {
    QByteArray allBytes;
    for (int v = 0; v < 256; ++v)
        allBytes.append(char(v));
    // The nbsp text is split because b and c are hex digits and would otherwise become part of the
    // escape before them.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"lf", "define _a = ~x.x\nprogram _a\n"},
        {"crlf", "define _a = ~x.x\r\nprogram _a\r\n"},
        {"mixed", "a\r\nb\nc\rd\r\n"},
        {"invalid utf-8", "caf\xc3\xa9 \xff\xfe\xc3\n\xe9t\xe9\n"},
        {"latin-1", "caf\xe9\r\n"},
        {"nbsp and separators",
         "a\xc2\xa0"
         "b\xe2\x80\xa8"
         "c\xe2\x80\xa9\n\n\n"},
        {"every byte", allBytes},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = loaded(c.bytes);
        ASSERT_TRUE(editor.isEnabled());
        // Other bytes go to disk first, so a match at the end proves that SaveFile wrote. Without
        // the modified flag the save would be skipped, as the text itself has not changed.
        writeBytes(path, "overwritten");
        editor.document()->setModified(true);
        editor.SaveFile();
        EXPECT_EQ(readBytes(path), c.bytes);
    }
}

TEST_F(InputWindowTest, TypedLinesTakeTheFilesLineEnding) {
    const QString path = loaded("define _a = x\r\n");
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(QStringLiteral("program _a\n"));
    // The typed "\n" must reach the disk as "\r\n", the line ending of the loaded file. No save
    // command is given; leaving the editor writes the text.
    loseFocus();
    EXPECT_EQ(readBytes(path), QByteArray("define _a = x\r\nprogram _a\r\n"));
}

TEST_F(InputWindowTest, UnchangedTextIsNeverWritten) {
    const QString path = loaded("define _a = x\n");
    // The disk now differs from the editor's text, so a write by any of the steps below would
    // show.
    writeBytes(path, "changed by another program");
    loseFocus();
    editor.SaveFile();
    run(Save);
    EXPECT_EQ(readBytes(path), QByteArray("changed by another program"));

    // An edit that is undone leaves the text unchanged as well.
    editor.insertPlainText(QStringLiteral("x"));
    // Undo takes the document back to its unmodified state. Deleting the x by hand would restore
    // the text but leave the document marked as modified.
    editor.undo();
    editor.SaveFile();
    EXPECT_EQ(readBytes(path), QByteArray("changed by another program"));
}

TEST_F(InputWindowTest, LoadShowsTheFileAndRemembersIt) {
    const QString path = loaded("define _a = x\n");
    EXPECT_EQ(editor.GetFilePath(), path);
    EXPECT_EQ(editor.EditorText(), QStringLiteral("define _a = x\n"));
    EXPECT_EQ(editor.textCursor().position(), 0);
    EXPECT_FALSE(editor.document()->isModified());
    EXPECT_EQ(host.caption, QStringLiteral(" - ") + path);
    // The last file is remembered per workspace: the settings path ends in the key that the host
    // returns.
    EXPECT_EQ(qel::settings::readString("Settings\\Projects\\Workspace7", "AutoLoadFile", ""), path.toStdString());
    EXPECT_TRUE(host.console.written.empty());
}

TEST_F(InputWindowTest, MissingFileEmptiesAndDisablesButKeepsThePath) {
    const QString path = loaded("define _a = x\n");
    const QString missing = dir.filePath(QStringLiteral("gone.lcp"));
    editor.LoadFile(missing);
    EXPECT_EQ(host.console.written, "File (" + missing.toStdString() + ") in use or not available.\n");
    EXPECT_FALSE(editor.isEnabled());
    EXPECT_TRUE(editor.EditorText().isEmpty());
    // The earlier path outlives the failed load although the text is gone and the editor is
    // disabled; the caption, in contrast, is emptied.
    EXPECT_EQ(editor.GetFilePath(), path);
    EXPECT_EQ(host.caption, QString());
}

// Runs `inside` on the next modal dialog of type `Dialog` once it shows.
template <class Dialog, class Inside>
void whenDialogShows(Inside inside) {
    // A modal dialog runs its own event loop inside the call that opens it, so only something
    // already waiting in that loop can reach it. Call this before the command, and keep the
    // variables that `inside` refers to alive until the dialog has closed.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inside] {
        // The cast gives null while no modal dialog is up or when it is of another type, and the
        // timer then simply tries again.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // The timer is still emitting its signal here, so it may not be deleted on the spot.
            poll->deleteLater();
            inside(dialog);
        }
    });
    poll->start(5);
}

// Runs `work` with the file system's permissions of an unprivileged user, so
// that a read-only folder refuses new files even when the tests run as root.
template <class Work>
void asUnprivilegedUser(Work work) {
    // Permission bits do not hold root back, so as root the effective user must change for the
    // folder to refuse. Other users run the work as they are.
    const bool root = ::geteuid() == 0;
    if (root) {
        // Only the effective id changes. The saved id stays root, which is what lets the later
        // call switch back.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    work();
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
}

TEST_F(InputWindowTest, FailedSaveShowsTheSystemErrorAndKeepsTheOldFile) {
    enum class Fault { FolderGone, FolderReadOnly, FileReadOnly, FileSizeLimit };
    const struct {
        const char* name;
        Fault fault;
        int error;
    } cases[] = {
        {"folder gone", Fault::FolderGone, ENOENT},
        {"read-only folder", Fault::FolderReadOnly, EACCES},
        {"read-only file", Fault::FileReadOnly, EACCES},  // kept also when root saves
        {"no room for the new text", Fault::FileSizeLimit, EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's text, which its file lacks, is dropped unasked.
        editor.CloseFile(editor.GetFilePath());
        host.shown.clear();
        host.console.written.clear();
        // Each case works in a folder of its own, so removed folders and changed permissions do
        // not reach the next case.
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/a.lcp");
        writeBytes(path, "old text\n");
        editor.LoadFile(path);
        // Makes the text 209 bytes long with the old line, well past the 64 bytes that the size
        // limit case allows.
        editor.insertPlainText(QString(200, QLatin1Char('b')));
        switch (c.fault) {
        case Fault::FolderGone:
            QDir(folder).removeRecursively();
            editor.SaveFile();
            break;
        // QTemporaryDir creates its folder for the owner alone, so another user first needs the
        // execute bit on it to get to the file inside.
        case Fault::FolderReadOnly:
            // The file itself may be written; only the folder refuses.
            QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther);
            // Nobody has the write bit now, so no new file can be made in the folder, while the
            // file in it stays writable.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
            asUnprivilegedUser([&] { editor.SaveFile(); });
            // Files can be removed only from a writable folder, so the temporary folder could not
            // be cleaned up without this.
            QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner);
            break;
        case Fault::FileReadOnly:
            // The system lets root write in spite of these bits, so under root the expected EACCES
            // has to come from the save looking at the permissions itself.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
            editor.SaveFile();
            break;
        case Fault::FileSizeLimit: {
            rlimit old{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
            // By default this signal ends the process when a write passes the limit. Ignored, the
            // write fails with EFBIG instead, which is the error under test. It must be ignored
            // before the limit drops and restored after the limit is back.
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            // Only the soft limit is lowered, so the process may raise it again without
            // privileges.
            small.rlim_cur = 64;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            editor.SaveFile();
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldSignal);
            break;
        }
        }
        EXPECT_EQ(host.shown, QStringList{qel::systemErrorText(c.error)});
        EXPECT_EQ(host.console.written, "Can't save file.\n");
        // The two flags part ways after a failed save. The document counts as unmodified, so the
        // same text is not tried again at each loss of focus, while HasUnsavedText still tells
        // that the disk lacks it.
        EXPECT_FALSE(editor.document()->isModified());
        EXPECT_TRUE(editor.HasUnsavedText()) << "the file still lacks the text";
        if (c.fault != Fault::FolderGone) {
            EXPECT_EQ(readBytes(path), QByteArray("old text\n"));
            // Hidden files are listed too, so a leftover temporary file from the failed save would
            // be noticed.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.lcp")});
        }
    }
}

TEST_F(InputWindowTest, PrintAndPreviewUseTheApplicationsPrinterAndPageCount) {
    // Two pages must open the preview with facing pages. The callback then switches to a single
    // page, and closing the dialog has to hand 1 back to the host.
    host.previewPages = 2;
    loaded("define _a = ~x.x\nprogram _a\n");

    QPrinter* printedWith = nullptr;
    // Armed before the command, since run(Print) does not return until the dialog is closed.
    // Rejecting it means that nothing is printed.
    whenDialogShows<QPrintDialog>([&](QPrintDialog* dialog) {
        printedWith = dialog->printer();
        dialog->reject();
    });
    run(Print);
    EXPECT_EQ(printedWith, &host.printer);

    QPrinter* previewedWith = nullptr;
    // Stays empty if the preview never opens, which then fails the comparison below instead of
    // matching some default mode.
    std::optional<QPrintPreviewWidget::ViewMode> openedIn;
    whenDialogShows<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
        previewedWith = dialog->printer();
        auto* pages = dialog->findChild<QPrintPreviewWidget*>();
        openedIn = pages->viewMode();
        pages->setSinglePageViewMode();  // the user switches to one page
        dialog->reject();
    });
    run(PrintPreview);
    EXPECT_EQ(previewedWith, &host.printer);
    EXPECT_EQ(openedIn, QPrintPreviewWidget::FacingPagesView);
    EXPECT_EQ(host.previewPages, 1);
    // The preview's wait cursor is the application's.
    EXPECT_TRUE(host.waitCursors.contains(1));
    // Each wait cursor that is set (1) must be taken away again (-1).
    EXPECT_EQ(host.waitCursors.count(1), host.waitCursors.count(-1));
}

TEST_F(InputWindowTest, ThePrintedHeaderNamesThePrintedFile) {
    EXPECT_EQ(editor.PrintHeader(), QStringLiteral("QEL: Workspace7")) << "no file: the workspace";
    const QString path = loaded("program _x\n");
    EXPECT_EQ(editor.PrintHeader(), QStringLiteral("QEL: ") + path);
}

TEST_F(InputWindowTest, EditorWithoutFileDoesNothing) {
    EXPECT_FALSE(editor.isEnabled());
    for (Command command : {Copy, Cut, Paste, Undo, Delete})
        EXPECT_FALSE(enabled(command)) << command;
    editor.UpdateLineColumn();
    EXPECT_TRUE(host.lineColumnPane.isEmpty());
    // Without the flag the save would end early as unchanged and never get to the missing path.
    editor.document()->setModified(true);
    run(Save);
    EXPECT_EQ(host.console.written, "Can't save file.\n");  // nothing written, no path to write to
}

TEST_F(InputWindowTest, EditCommandsFollowTheSelection) {
    loaded("define _a = x\n");
    EXPECT_TRUE(enabled(Paste));
    EXPECT_FALSE(enabled(Copy));
    // Loading replaces the text but must not be a step that can be undone.
    EXPECT_FALSE(enabled(Undo));
    placeSelection(0, 6);
    EXPECT_TRUE(enabled(Copy));
    EXPECT_TRUE(enabled(Cut));
    run(Delete);
    EXPECT_EQ(editor.EditorText(), QStringLiteral(" _a = x\n"));
    EXPECT_TRUE(enabled(Undo));
}

TEST_F(InputWindowTest, ReportsTheCaretsLineAndColumn) {
    loaded("abcde\n\tsecond line\nthird\n");
    const struct {
        const char* name;
        int anchor;
        int position;
        const char* expected;
    } cases[] = {
        {"start", 0, 0, " Ln 1, Col 1 "},
        {"after the last character of line 1", 5, 5, " Ln 1, Col 6 "},
        {"tab counts as one", 7, 7, " Ln 2, Col 2 "},
        {"selection extended to the left", 4, 2, " Ln 1, Col 3 "},
        {"selection extended to the right", 2, 4, " Ln 1, Col 5 "},
        {"selection across lines", 1, 21, " Ln 3, Col 3 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placeSelection(c.anchor, c.position);
        editor.UpdateLineColumn();
        EXPECT_EQ(host.lineColumnPane, QString::fromLatin1(c.expected));
        EXPECT_EQ(host.messagePane, QStringLiteral("Ready..."));
    }
    // A status text survives caret updates and gives way to "Ready..." only when the focus goes.
    editor.SetStatusText(QStringLiteral("error: unknown definition"));
    editor.UpdateLineColumn();
    EXPECT_EQ(host.messagePane, QStringLiteral("error: unknown definition"));
    loseFocus();
    EXPECT_EQ(host.lineColumnPane, QStringLiteral(" "));
    EXPECT_EQ(host.messagePane, QStringLiteral("Ready..."));
}

// A workspace window that closes while its editor has the focus must not
// leave its caret position in the status bar; an editor without the focus
// leaves the panes to the one that has it.
TEST_F(InputWindowTest, MenusKeepTheCaretPaneAndOtherViewsClearIt) {
    const QString path = loaded("a\nb\n");
    const struct {
        Qt::FocusReason reason;
        const char* pane;
        bool saves;
    } cases[] = {
        {Qt::PopupFocusReason, " Ln 1, Col 2 ", false},    // context menu
        {Qt::MenuBarFocusReason, " Ln 1, Col 2 ", false},  // menu bar, or Escape out of a menu
        {Qt::MouseFocusReason, " ", true},                 // another view
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(&editor, &in);
        // The caret goes behind the a, and the x moves it to column 3. Deleting the x brings back
        // column 2 and the old text, but leaves the document modified. So the flag tells whether
        // the focus loss saved, and the file ends with the same bytes either way.
        placeSelection(1, 1);
        editor.insertPlainText(QStringLiteral("x"));
        ASSERT_EQ(host.lineColumnPane, QStringLiteral(" Ln 1, Col 3 "));
        editor.textCursor().deletePreviousChar();
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(&editor, &out);
        EXPECT_EQ(host.lineColumnPane, QString::fromLatin1(c.pane));
        EXPECT_EQ(editor.document()->isModified(), !c.saves);
    }
    EXPECT_EQ(readBytes(path), QByteArray("a\nb\n"));
}

// From the menu bar the keyboard may go on to another view: that is when the
// editor has lost the focus.
TEST_F(InputWindowTest, LeavingTheMenuBarForAnotherViewSavesAndClearsThePane) {
    // The layout hands its widgets to the window, which deletes them at the end of the test. The
    // host belongs to the fixture and outlives them.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* menus = new QMenuBar;
    menus->addMenu(QStringLiteral("&File"));
    auto* shown = new CInputWindow;
    auto* other = new QLineEdit;
    layout->addWidget(menus);
    layout->addWidget(shown);
    layout->addWidget(other);
    shown->SetHost(&host);
    const QString path = fileWith("a\n");
    shown->LoadFile(path);
    window.show();
    window.activateWindow();
    // Real focus changes need an active window, and activation arrives through the event loop. The
    // number of passes is bounded, so a platform that never activates the window fails the ASSERT
    // instead of hanging.
    for (int i = 0; i < 200 && !window.isActiveWindow(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(window.isActiveWindow());

    shown->setFocus(Qt::MouseFocusReason);
    shown->insertPlainText(QStringLiteral("b"));
    ASSERT_EQ(host.lineColumnPane, QStringLiteral(" Ln 1, Col 2 "));
    menus->setFocus(Qt::MenuBarFocusReason);
    EXPECT_EQ(host.lineColumnPane, QStringLiteral(" Ln 1, Col 2 "));
    EXPECT_EQ(readBytes(path), QByteArray("a\n"));
    // The focus now leaves the menu bar, so the editor gets no focus-out event of its own and must
    // still notice that another view took over.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(host.lineColumnPane, QStringLiteral(" "));
    EXPECT_EQ(readBytes(path), QByteArray("ba\n"));
}

TEST_F(InputWindowTest, DestroyedEditorClearsTheCaretPaneOnlyWhileFocused) {
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        // Held by pointer so that the test picks the moment of destruction while the host is still
        // there to be checked.
        auto closing = std::make_unique<CInputWindow>();
        closing->SetHost(&host);
        closing->LoadFile(fileWith("a\nb\n", QStringLiteral("closing.lcp")));
        if (focused) {
            QFocusEvent event(QEvent::FocusIn, Qt::OtherFocusReason);
            QApplication::sendEvent(closing.get(), &event);
            EXPECT_EQ(host.lineColumnPane, QStringLiteral(" Ln 1, Col 1 "));
        } else {
            // Plays the position that another, focused editor has put there; the dying editor must
            // not wipe it.
            host.lineColumnPane = QStringLiteral(" Ln 9, Col 9 ");
        }
        closing.reset();
        EXPECT_EQ(host.lineColumnPane, focused ? QStringLiteral(" ") : QStringLiteral(" Ln 9, Col 9 "));
    }
}

// Loading or closing a file while the tree has the focus must not put the
// editor's caret into the status bar.
TEST_F(InputWindowTest, TextReplacedWithoutTheFocusLeavesThePanes) {
    // The pane is set to the blank that stands for "no caret", so any caret text written by the
    // load or the close would show.
    host.lineColumnPane = QStringLiteral(" ");
    const QString path = loaded("a\nb\n");
    EXPECT_EQ(host.lineColumnPane, QStringLiteral(" "));
    editor.CloseFile(path);
    EXPECT_EQ(host.lineColumnPane, QStringLiteral(" "));
}

TEST_F(InputWindowTest, GotoLineColumnStaysInsideTheText) {
    loaded("line one\nsecond\n0123456789\nlast");
    const int third = editor.document()->findBlockByNumber(2).position();
    // characterCount includes the separator after the last block, so the last caret position is
    // one less: 31 for this text of 31 characters.
    const int end = editor.document()->characterCount() - 1;
    const struct {
        const char* name;
        int line;
        int column;
        int expected;
    } cases[] = {
        {"inside a line", 3, 4, third + 3},
        {"line 0 and column 0 keep the caret", 0, 0, third + 3},
        {"column past the line goes to its start", 3, 200, third},
        {"column just after the last character", 3, 11, third + 10},
        {"line past the text goes to its end", 99, 1, end},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.GotoLineColumn(c.line, c.column);
        EXPECT_EQ(editor.textCursor().position(), c.expected);
        EXPECT_FALSE(editor.textCursor().hasSelection());
    }
    EXPECT_EQ(host.paneActivations, 5);
    // Even when the caret keeps its place, the jump drops the selection.
    placeSelection(0, 4);
    editor.GotoLineColumn(0, 0);
    EXPECT_FALSE(editor.textCursor().hasSelection());
}

TEST_F(InputWindowTest, FindDefinitionSelectsTheName) {
    loaded("define _xy = ~a.a\n\ndefine\t_x = ~b.b\nprogram _x _xy\n");
    EXPECT_TRUE(editor.FindDefinition(QStringLiteral("_x")));
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("_x"));
    EXPECT_EQ(editor.CaretLine(), 3);
    EXPECT_EQ(host.paneActivations, 1);
    // The tab counts as one column, so _x covers columns 8 and 9 and the caret stands behind it in
    // column 10.
    EXPECT_EQ(host.lineColumnPane, QStringLiteral(" Ln 3, Col 10 "));

    // The result is true for a missing name as well, so it does not tell whether the name was
    // found. The caret goes to the start without a selection.
    EXPECT_TRUE(editor.FindDefinition(QStringLiteral("_missing")));
    EXPECT_EQ(editor.textCursor().position(), 0);
    EXPECT_FALSE(editor.textCursor().hasSelection());
}

TEST_F(InputWindowTest, DefinitionsGoToTheTreeOnlyForTheSelectedFile) {
    const QString path = fileWith("define _a = x\ndefine _b = y\n");
    // Paths are compared with letter case, and only an exact match with the entry selected in the
    // tree passes the names on.
    const struct {
        const char* name;
        std::optional<QString> selected;
        int updates;
    } cases[] = {
        {"nothing selected", std::nullopt, 0},
        {"other file", dir.filePath(QStringLiteral("other.lcp")), 0},
        {"same path in other letter case", dir.filePath(QStringLiteral("MAIN.lcp")), 0},
        {"the file shown", path, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.selected = c.selected;
        host.definitionUpdates = 0;
        editor.LoadFile(path);
        EXPECT_EQ(host.definitionUpdates, c.updates);
    }
    EXPECT_EQ(host.definitions, (QStringList{"_a", "_b"}));

    // The new text has no "define", so the host must be given no list at all instead of an empty
    // one. The entry selected by the last case still matches.
    editor.selectAll();
    editor.insertPlainText(QStringLiteral("program ~x.x\n"));
    editor.ScanDefinitions();
    EXPECT_FALSE(host.definitions.has_value());
}

TEST_F(InputWindowTest, CompileEndRereadsAShownCompiledProgram) {
    const QString savedCurrent = QDir::currentPath();
    // The last case needs a path that begins with ".vrk", which works only as a relative one, so
    // the temporary folder becomes the current folder for the time of the test.
    QDir::setCurrent(dir.path());
    const struct {
        const char* name;
        QString path;
        bool reread;
    } cases[] = {
        {"compiled program", dir.filePath(QStringLiteral("main.vrk")), true},
        {"source", dir.filePath(QStringLiteral("main.lcp")), false},
        {"only at the very start", QStringLiteral(".vrknotes"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.path, "old");
        editor.LoadFile(c.path);
        writeBytes(c.path, "new");
        // The slot is called by name and queued, so it does not run until the events are processed
        // on the next line.
        QMetaObject::invokeMethod(&editor, "OnCompilerDone", Qt::QueuedConnection);
        QApplication::processEvents();
        EXPECT_EQ(editor.EditorText(), c.reread ? QStringLiteral("new") : QStringLiteral("old"));
    }
    QDir::setCurrent(savedCurrent);
}

TEST_F(InputWindowTest, FindAndReplaceThroughTheDialog) {
    loaded("define _a = x\nprogram _a _a\n");
    std::vector<QString> boxes;
    qel::setMessageHandler([&](const qel::Message& m) {
        boxes.push_back(m.text);
        return qel::MessageResult::Ok;
    });
    // The dialog must have been opened before this is used; until then there is no child to find,
    // and the helpers below would go through a null pointer.
    const auto dialog = [&] { return editor.findChild<qel::FindDialog*>(); };
    const auto button = [&](const QString& label) {
        for (QPushButton* b : dialog()->findChildren<QPushButton*>())
            if (b->text() == label)
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    // The first field holds the text to find, the second its replacement.
    const auto fields = [&] { return dialog()->findChildren<QLineEdit*>(); };

    EXPECT_FALSE(enabled(FindNext));
    editor.moveCursor(QTextCursor::End);
    run(Find);
    fields()[0]->setText(QStringLiteral("_a"));
    // The names stand at 7, 22 and 25. From the end of the text the search wraps round to 7, and
    // the next one goes on to 22.
    button(QStringLiteral("&Find Next"))->click();  // goes round from the end
    EXPECT_EQ(editor.textCursor().selectionStart(), 7);
    EXPECT_TRUE(enabled(FindNext));
    run(FindNext);
    EXPECT_EQ(editor.textCursor().selectionStart(), 22);

    run(Replace);
    fields()[0]->setText(QStringLiteral("_a"));
    fields()[1]->setText(QStringLiteral("_id"));
    button(QStringLiteral("Replace &All"))->click();
    EXPECT_EQ(editor.EditorText(), QStringLiteral("define _id = x\nprogram _id _id\n"));
    editor.undo();  // all replacements are one step
    EXPECT_EQ(editor.EditorText(), QStringLiteral("define _a = x\nprogram _a _a\n"));

    fields()[0]->setText(QStringLiteral("_zz"));
    button(QStringLiteral("&Find Next"))->click();
    // The handler refers to the local `boxes`, so it has to be replaced before the test ends. The
    // single entry expected below also shows that wrapping round and replacing opened no message
    // box.
    qel::setMessageHandler(qel::printMessageToStderr);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Cannot find \"_zz\".")});
}

TEST_F(InputWindowTest, CloseFileEmptiesOnlyItsOwnFile) {
    const QString path = loaded("define _a = x\n");
    // Closing a file that is not the one shown counts as success and leaves the editor alone.
    EXPECT_TRUE(editor.CloseFile(dir.filePath(QStringLiteral("other.lcp"))));
    EXPECT_TRUE(editor.isEnabled());
    EXPECT_TRUE(editor.CloseFile(path));
    EXPECT_FALSE(editor.isEnabled());
    EXPECT_TRUE(editor.GetFilePath().isEmpty());
    EXPECT_TRUE(editor.EditorText().isEmpty());
}

TEST_F(InputWindowTest, TextItsFileLacksIsNotGivenUpUnasked) {
    const QString folder = dir.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/a.lcp");
    writeBytes(path, "old\n");
    const QString other = fileWith("other\n", QStringLiteral("b.lcp"));
    editor.LoadFile(path);
    std::vector<bool> unsaved;
    // Records each change of the signal, so the final comparison also catches a needless repeat.
    QObject::connect(&editor, &CInputWindow::unsavedTextChanged, [&](bool on) { unsaved.push_back(on); });
    editor.insertPlainText(QStringLiteral("typed "));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    loseFocus();  // the save fails and is not tried again until the text changes
    EXPECT_TRUE(editor.HasUnsavedText());

    // One answer for each question, in the order of the two loads below. Typing, losing the focus
    // and the failed save must not ask anything.
    std::vector<qel::MessageResult> answers{qel::MessageResult::Cancel, qel::MessageResult::Discard};
    qel::setMessageHandler([&](const qel::Message& message) {
        EXPECT_EQ(message.buttons, qel::MessageButtons::RetryDiscardCancel);
        const qel::MessageResult answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    editor.LoadFile(other);  // Cancel: the text stays
    EXPECT_EQ(editor.GetFilePath(), path);
    EXPECT_EQ(editor.EditorText(), QStringLiteral("typed old\n"));
    editor.LoadFile(other);  // Discard: the other file comes
    // The handler refers to local variables and must not outlive them.
    qel::setMessageHandler({});
    EXPECT_EQ(editor.GetFilePath(), other);
    EXPECT_FALSE(editor.HasUnsavedText());
    // On once for the typed text and off once after the discard: the failed save and the cancelled
    // load announced nothing in between.
    EXPECT_EQ(unsaved, (std::vector<bool>{true, false}));
}

TEST_F(InputWindowTest, AnEditorTakenAwayWritesItsTextFirst) {
    const QString path = fileWith("old\n");
    {
        // The inner scope destroys the editor before the file is read. It has no host, so loading,
        // typing and the final write must also work without one.
        CInputWindow gone;
        gone.LoadFile(path);
        gone.insertPlainText(QStringLiteral("typed "));
    }
    EXPECT_EQ(readBytes(path), QByteArray("typed old\n"));
}

}  // namespace
