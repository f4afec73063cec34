// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/dialogs/file_commands.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "workspace/project.h"
#include "workspace/project_views.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Tests the New and Open file commands against a real project, with the user and the editor
// replaced by fakes. The fixture attaches a recording editor view to a new project, and each test
// installs a file chooser, and where needed a message handler, before it calls the command. The
// command asks the chooser for a path and passes it to the view's LoadFile; the tests then inspect
// the recorded loads, the project title and the files on disk. The last test covers the helpers
// that complete file names and translate filter strings.
class FakeEditor final : public ProjectEditorView {
public:
    bool LoadFile(const QString& path) override {
        // The attempt is recorded even when it is made to fail, while the current file changes
        // only on success, so a test can tell "not tried" from "tried and refused".
        loads.push_back(path);
        if (!failLoad)
            file = path;
        return !failLoad;
    }
    bool SaveFile() override {
        ++saves;
        return true;
    }
    void CloseFile(const QString&) override {}
    QString GetFilePath() const override { return file; }
    void SetStatusText(const QString&) override {}
    void GotoLineColumn(int, int) override {}
    void ScanDefinitions() override {}
    bool FindDefinition(const QString&) override { return false; }
    void ActivatePane() override {}

    QString file;
    QStringList loads;
    int saves = 0;
    bool failLoad = false;
};

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        project.OnNewDocument();
        project.AddView(&editor);
    }
    // The chooser and the handler are installed outside the fixture and hold references to a
    // test's local variables, so they must be replaced before the next test runs.
    void TearDown() override {
        qel::setFileChooser({});
        qel::setMessageHandler({});
    }

    // Makes the next dialogs answer with path, where nullopt stands for a cancelled dialog. If
    // seen is given, it receives the request and must outlive the command that opens the dialog.
    void choose(std::optional<QString> path, qel::FileDialogRequest* seen = nullptr) {
        qel::setFileChooser([path, seen](const qel::FileDialogRequest& r) {
            if (seen)
                *seen = r;
            return path;
        });
    }

    QTemporaryDir dir;
    CProject project;
    FakeEditor editor;
};

TEST_F(FileCommands, NewCreatesAMissingFileAndMarksTheTitle) {
    const QString path = dir.filePath("new.lcp");
    qel::FileDialogRequest seen;
    choose(path, &seen);
    QStringList asked;
    qel::setMessageHandler([&asked](const qel::Message& m) {
        asked << m.caption + ": " + m.text;
        return qel::MessageResult::Yes;
    });
    qel::FileNew(project, nullptr);
    // Comparing the whole list also proves that the question was asked exactly once.
    EXPECT_EQ(asked,
              QStringList{"Create and Open File: " + path + "\nThis file does not exist.\nDo you want to create it?"});
    EXPECT_EQ(seen.title, "Create and Open File");
    EXPECT_EQ(seen.filter, "All-Files (*.*)|*.*||");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(editor.saves, 1);  // saved before the dialog
    EXPECT_EQ(editor.file, path);
    EXPECT_TRUE(project.GetTitle().endsWith(" - " + path + " (not in Project)")) << project.GetTitle().toStdString();
}

// Declining to create the file goes back to the dialog; cancelling it then
// leaves everything as it was.
TEST_F(FileCommands, NewAsksAgainWhenTheUserDeclinesToCreate) {
    const QString path = dir.filePath("declined.lcp");
    int dialogs = 0;
    qel::setFileChooser([&](const qel::FileDialogRequest&) -> std::optional<QString> {
        // The first dialog returns the path and the second cancels. Without that cancel, the
        // handler's constant No would send the command back to the dialog again and again.
        return ++dialogs == 1 ? std::optional<QString>(path) : std::nullopt;
    });
    qel::setMessageHandler([](const qel::Message&) { return qel::MessageResult::No; });
    qel::FileNew(project, nullptr);
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(editor.loads.isEmpty());
}

TEST_F(FileCommands, NewKeepsAnExistingFilesContents) {
    const QString path = dir.filePath("old.lcp");
    {
        // The inner scope closes the file, which flushes the text to disk before the command looks
        // at it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("program _I\n");
    }
    choose(path);
    qel::FileNew(project, nullptr);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("program _I\n"));
    EXPECT_EQ(editor.file, path);
}

TEST_F(FileCommands, OpenOfAMissingFileOrCancelDoesNothing) {
    const QString before = project.GetTitle();
    choose(dir.filePath("missing.lcp"));
    qel::FileOpen(project, nullptr);
    choose(std::nullopt);
    qel::FileOpen(project, nullptr);
    EXPECT_TRUE(editor.loads.isEmpty());
    // Unlike New, Open must not create the file that was named.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.lcp")));
    EXPECT_EQ(project.GetTitle(), before);
}

TEST_F(FileCommands, TitleIsNotMarkedWhenTheEditorCannotLoad) {
    const QString path = dir.filePath("x.txt");
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // file has to exist, since Open drops a missing one before it reaches the editor.
    QFile(path).open(QIODevice::WriteOnly);
    const QString before = project.GetTitle();
    editor.failLoad = true;
    qel::FileDialogRequest seen;
    choose(path, &seen);
    qel::FileOpen(project, nullptr);
    EXPECT_EQ(seen.title, "Open File");
    // One recorded load shows that the command got as far as the editor, so the unmarked title
    // below results from the refusal.
    EXPECT_EQ(editor.loads.size(), 1);
    EXPECT_FALSE(project.GetTitle().contains("(not in Project)"));
}

TEST(FileDialog, DefaultExtensionAndFilterForm) {
    EXPECT_EQ(qel::withDefaultExtension("/w/out", "lco"), "/w/out.lco");
    // The dot in the directory a.b is not taken for an extension; only the last path component
    // counts.
    EXPECT_EQ(qel::withDefaultExtension("/w/a.b/prog", "lcp"), "/w/a.b/prog.lcp");
    EXPECT_EQ(qel::withDefaultExtension("/w/prog.txt", "lcp"), "/w/prog.txt");
    EXPECT_EQ(qel::withDefaultExtension("/w/prog", ""), "/w/prog");
    // The dialog shows each label as it is and filters by the patterns
    // behind it; "*.*" also matches names without a dot.
    EXPECT_EQ(qel::toQtFilter("Library-Files (*.lcl)|*.lcl||"), "Library-Files (*.lcl) (*.lcl)");
    // Labels and patterns alternate between the bars. Each pair becomes one Qt entry, entries are
    // joined by ";;", and the semicolon between patterns turns into a space.
    EXPECT_EQ(qel::toQtFilter("A|*.a|B (*.b)|*.b;*.c||"), "A (*.a);;B (*.b) (*.b *.c)");
    EXPECT_EQ(qel::toQtFilter("All-Files (*.*)|*.*||"), "All-Files (*.*) (*)");
}

}  // namespace
