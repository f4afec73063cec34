// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/project.h"

#include "core/workspace_file.h"
#include "fake_views.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "workspace_bytes.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace workspace_test;
using qel::workspace::EntryRecord;
using qel::workspace::WorkspaceData;

namespace {

using Entries = std::vector<std::pair<int, QString>>;

// Flattens the document's list into (kind, name) pairs, so that a whole workspace can be compared
// in one expectation. A document whose list is null yields an empty vector, just as an empty list
// would; tests that care about the difference check GetFileList() itself.
Entries entriesOf(const CProject& doc) {
    Entries out;
    if (const CProjectFileList* list = doc.GetFileList())
        for (const auto& e : *list)
            out.emplace_back(e->GetKind(), e->GetName());
    return out;
}

// Needs a document that has a list, and an index inside it, as neither is checked here. The result
// is a plain pointer into an entry the list goes on owning. An index is good only until the next
// insert or removal, while the pointer keeps naming its entry when others are put in front of it.
CProjectFile* entryAt(const CProject& doc, std::size_t index) { return (*doc.GetFileList())[index].get(); }

// Gives each test a scratch folder, known settings and a record of the messages shown. Googletest
// builds a new fixture object for every test, so files and messages do not carry over from one
// test to the next.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Messages are collected and answered with Ok instead of being shown, so a failing open
        // can be checked by its text and nothing waits for a user.
        qel::setMessageHandler([this](const qel::Message& m) {
            m_messages << m.text;
            return qel::MessageResult::Ok;
        });
        // The settings live outside the fixture and some tests change them, so both are set again
        // before each test. Value 1 turns auto-loading on, which also makes the folder the
        // workspace key of an opened file.
        qel::settings::write(qel::settings::AutoLoadProjectOnStartup, 1);
        qel::settings::write(qel::settings::UseLastShownProgram, 1);
    }
    // The handler captures this, so it has to be taken out before the fixture object is destroyed.
    void TearDown() override { qel::setMessageHandler({}); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // WriteOnly truncates, so a loop can use the same name for each of its cases. The size is
    // passed along because workspace bytes may contain zeros. An ASSERT in a helper leaves the
    // helper alone: the test is marked failed but runs on.
    void writeFile(const QString& name, const std::string& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }

    std::string readFile(const QString& name) const {
        QFile file(path(name));
        // A marker in place of an empty string keeps a file that could not be opened apart from
        // one that is really empty.
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll().toStdString();
    }

    // The workspace key of a workspace opened from this folder with auto-load.
    QString folderKey() const { return m_dir.path() + QLatin1Char('/'); }

    // Stores the file under a section made of the projects prefix and the workspace key. It must
    // be called before OnOpenDocument, which looks the file up while opening, and it is found only
    // if the key built here equals the document's own.
    void rememberAutoLoadFile(const QString& file) const {
        qel::settings::writeString(std::string(qel::settings::kProjects) + folderKey().toStdString(),
                                   qel::settings::AutoLoadFileName, file.toStdString());
    }

    // The folder and whatever the test put into it are deleted when the fixture object goes away.
    QTemporaryDir m_dir;
    QStringList m_messages;
};

TEST_F(ProjectTest, NewWorkspaceHoldsRootLibrariesDescriptionsAndTests) {
    CProject doc;
    FakeTree tree;
    doc.AddView(&tree);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(entriesOf(doc), (Entries{{1, "Project"}, {4, "Libraries"}, {6, "Descriptions"}, {14, "Tests"}}));
    // The four initial entries are headings without a file behind them, hence the empty paths.
    for (const auto& e : *doc.GetFileList())
        EXPECT_TRUE(e->GetPath().isEmpty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(tree.fills, 1);
    // Only the prefix is compared: the number behind it counts on through the whole run and so
    // depends on the tests that ran before.
    EXPECT_TRUE(doc.GetTitle().startsWith("LCProj"));
    // An unsaved workspace already has a path, its title in the current folder, but that is no
    // name the user chose. NeedsFileNameToSave() therefore still answers true, and turns false
    // after the save in the next test.
    EXPECT_EQ(doc.GetPathName(), QDir::current().absoluteFilePath(doc.GetTitle()));
    EXPECT_TRUE(doc.NeedsFileNameToSave());
}

TEST_F(ProjectTest, NewWorkspaceSavedAtOnceIsThe83ByteFileAndReadsBack) {
    CProject doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // Set by hand because a new workspace starts unmodified; otherwise the check after saving
    // would hold even if the save left the flag alone.
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnSaveDocument(path("ws.qel")));
    EXPECT_EQ(readFile("ws.qel"), newWorkspaceFile());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "ws.qel");
    EXPECT_FALSE(doc.NeedsFileNameToSave());

    CProject reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path("ws.qel")));
    EXPECT_EQ(entriesOf(reopened), entriesOf(doc));
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ProjectTest, EntryOrderAfterInsertsAndRemovals) {
    CProject doc;
    FakeEditor editor;
    doc.AddView(&editor);
    ASSERT_TRUE(doc.OnNewDocument());
    // Kept as a pointer because the index moves: Libraries is at 1 now and at 5 once a program
    // group of four entries has gone in after the root.
    CProjectFile* libraries = entryAt(doc, 1);

    CProjectFile* olderGroup = doc.InsertProgram();
    ASSERT_TRUE(olderGroup);
    EXPECT_TRUE(doc.IsModified());
    // The caller names the category and the entry gets the next kind up, so LibraryCategory (4)
    // gives a file of kind 5. A file goes directly behind its category, which is why b.lcl,
    // inserted second, ends up before a.lcl.
    CProjectFile* a = doc.InsertFile("a.lcl", "/w/a.lcl", EntryKind::LibraryCategory, libraries);
    doc.InsertFile("b.lcl", "/w/b.lcl", EntryKind::LibraryCategory, libraries);
    // With one group the list runs 1, 3, 8, 10, 12, 4 and so on, so index 2 is this group's Input.
    // It must be fetched before the second group goes in, since index 2 then belongs to the newer
    // one.
    CProjectFile* olderInput = entryAt(doc, 2);
    CProjectFile* newerGroup = doc.InsertProgram();
    doc.InsertFile("x.lcp", "/w/x.lcp", EntryKind::InputCategory, olderInput);
    // The newer group now fills indexes 1 to 4, so 4 is its Output. After this insert there are 16
    // entries: 4 initial ones, 8 from two groups, and a.lcl, b.lcl, x.lcp and y.lco. That puts
    // Tests at index 15 for the next line.
    doc.InsertFile("y.lco", "/w/y.lco", EntryKind::OutputCategory, entryAt(doc, 4));
    doc.InsertFile("t.lct", "/w/t.lct", EntryKind::TestCategory, entryAt(doc, 15));

    EXPECT_EQ(entriesOf(doc), (Entries{{1, "Project"},
                                       {3, "Program"},
                                       {8, "Input"},
                                       {10, "Translation"},
                                       {12, "Output"},
                                       {13, "y.lco"},
                                       {3, "Program"},
                                       {8, "Input"},
                                       {9, "x.lcp"},
                                       {10, "Translation"},
                                       {12, "Output"},
                                       {4, "Libraries"},
                                       {5, "b.lcl"},
                                       {5, "a.lcl"},
                                       {6, "Descriptions"},
                                       {14, "Tests"},
                                       {15, "t.lct"}}));
    EXPECT_EQ(entryAt(doc, 1), newerGroup);
    EXPECT_EQ(entryAt(doc, 8)->GetPath(), "/w/x.lcp");

    // Path and caption are set by hand to stand for a.lcl being shown. Removing its entry must
    // then close the file in the editor and take its name out of the title.
    editor.m_path = "/w/a.lcl";
    doc.SetCaption(" - /w/a.lcl");
    ASSERT_TRUE(doc.RemoveEntry(a));
    EXPECT_TRUE(editor.calls.contains("CloseFile /w/a.lcl"));
    EXPECT_TRUE(editor.m_path.isEmpty());
    EXPECT_EQ(doc.GetTitle(), doc.GetWorkspaceKey());  // no longer names the file
    // Removing a group takes its contents along: Program, Input, Translation, Output and y.lco go,
    // while the older group, which starts with the next entry of kind 3, keeps x.lcp.
    ASSERT_TRUE(doc.RemoveEntry(newerGroup));
    EXPECT_EQ(entriesOf(doc), (Entries{{1, "Project"},
                                       {3, "Program"},
                                       {8, "Input"},
                                       {9, "x.lcp"},
                                       {10, "Translation"},
                                       {12, "Output"},
                                       {4, "Libraries"},
                                       {5, "b.lcl"},
                                       {6, "Descriptions"},
                                       {14, "Tests"},
                                       {15, "t.lct"}}));
    ASSERT_TRUE(doc.RemoveEntry(olderGroup));
    EXPECT_EQ(
        entriesOf(doc),
        (Entries{{1, "Project"}, {4, "Libraries"}, {5, "b.lcl"}, {6, "Descriptions"}, {14, "Tests"}, {15, "t.lct"}}));
}

// The tests' kinds, though above 7, are no part of a program group.  Each list
// opens with the Tests category after its end.
TEST_F(ProjectTest, RemovingAProgramGroupTakesEntriesAboveKind7UpToTheEnd) {
    // Removal starts at the group in index 1 and runs on while the kind is above 7 and is neither
    // 14 nor 15. For 1, 3, 8, 9, 7, 10 it takes 3, 8 and 9 and stops at 7; the 10 behind it stays
    // although its kind is above 7. The opened list also gained a 14, which leaves 1, 7, 10, 14.
    struct Case {
        const char* what;
        std::vector<std::int32_t> kinds;
        std::vector<std::int32_t> left;
    };
    const Case cases[] = {
        {"group last in the list", {1, 3, 8, 9, 10, 12, 13}, {1, 14}},
        {"group stops at a description file", {1, 3, 8, 9, 7, 10}, {1, 7, 10, 14}},
        {"group stops at the next group", {1, 3, 8, 3, 8}, {1, 3, 8, 14}},
        {"group stops at the tests", {1, 3, 8, 9, 14, 15, 10}, {1, 14, 15, 10}},
        {"group stops at a test file", {1, 3, 8, 15, 14}, {1, 15, 14}},
    };
    for (const Case& c : cases) {
        WorkspaceData data;
        for (std::int32_t kind : c.kinds)
            data.entries.push_back({kind, "e", ""});
        // The lists go through a file because the insert methods could not build such orders, for
        // instance a kind 10 behind a description file.
        writeFile("group.qel", qel::workspace::writeWorkspace(data));
        CProject doc;
        ASSERT_TRUE(doc.OnOpenDocument(path("group.qel")));
        ASSERT_TRUE(doc.RemoveEntry(entryAt(doc, 1))) << c.what;
        std::vector<std::int32_t> left;
        for (const auto& e : *doc.GetFileList())
            left.push_back(e->GetKind());
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_TRUE(doc.IsModified());
    }
}

TEST_F(ProjectTest, InsertsAndRemovalsThatFindNoPlace) {
    CProject doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // An entry that is not in the list. Removal refuses it and leaves the document unmodified,
    // whereas InsertFile falls back to the end of the list, here even behind Tests.
    const CProjectFile stranger("s", "", EntryKind::LibraryCategory);
    EXPECT_FALSE(doc.RemoveEntry(&stranger));
    EXPECT_FALSE(doc.IsModified());
    doc.InsertFile("z.txt", "/w/z.txt", EntryKind::DescriptionCategory, &stranger);
    EXPECT_EQ(entriesOf(doc).back(), (std::pair<int, QString>{7, "z.txt"}));

    // A root with nothing after it, or no root: no program group.  (A file
    // whose root stands last gains the Tests category after it.)
    for (const std::vector<std::int32_t>& kinds : {std::vector<std::int32_t>{14, 1}, {4, 6}}) {
        WorkspaceData data;
        for (std::int32_t kind : kinds)
            data.entries.push_back({kind, "e", ""});
        writeFile("noroom.qel", qel::workspace::writeWorkspace(data));
        CProject other;
        ASSERT_TRUE(other.OnOpenDocument(path("noroom.qel")));
        EXPECT_EQ(other.InsertProgram(), nullptr);
        EXPECT_EQ(other.GetFileList()->size(), 2u);
        EXPECT_FALSE(other.IsModified());
    }
}

TEST_F(ProjectTest, WorkspaceWithoutListStaysEmptyAndSavesAsNullObject) {
    // A file of no bytes and one holding just the null object both open to a null list. Opening
    // still succeeds and fills the tree, inserts return null without marking the document
    // modified, and saving writes the two zero bytes in both cases.
    for (const std::string& content : {std::string(), bytes({0x00, 0x00})}) {
        writeFile("empty.qel", content);
        CProject doc;
        FakeTree tree;
        doc.AddView(&tree);
        ASSERT_TRUE(doc.OnOpenDocument(path("empty.qel")));
        EXPECT_EQ(doc.GetFileList(), nullptr);
        EXPECT_EQ(tree.fills, 1);
        EXPECT_EQ(doc.InsertProgram(), nullptr);
        EXPECT_EQ(doc.InsertFile("a", "/a", EntryKind::LibraryCategory, nullptr), nullptr);
        EXPECT_FALSE(doc.IsModified());
        ASSERT_TRUE(doc.OnSaveDocument(path("empty.qel")));
        EXPECT_EQ(readFile("empty.qel"), bytes({0x00, 0x00}));
        CProject again;
        ASSERT_TRUE(again.OnOpenDocument(path("empty.qel")));
        EXPECT_EQ(again.GetFileList(), nullptr);
    }
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ProjectTest, OpenFailuresShowTheFileMessage) {
    writeFile("garbage.qel", "this is no workspace");
    // One byte less than the full 83, so the reader runs out of data at the very end and must
    // still reject the file as a whole.
    writeFile("short.qel", newWorkspaceFile().substr(0, 82));
    QDir(m_dir.path()).mkdir("folder.qel");
    // A FIFO would block the open; a link to a device would fill memory.
    ASSERT_EQ(::mkfifo(path("fifo.qel").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero.qel")));
    const QString native = QDir::toNativeSeparators(m_dir.path());
    // What is not a regular file counts as access denied, a name that leads nowhere as not found,
    // and content that cannot be read as a format error. The last message names no path.
    const std::pair<QString, QString> cases[] = {
        {"missing.qel", native + "/missing.qel was not found."},
        {"folder.qel", "Access to " + native + "/folder.qel was denied."},
        {"fifo.qel", "Access to " + native + "/fifo.qel was denied."},
        {"zero.qel", "Access to " + native + "/zero.qel was denied."},
        {"garbage.qel", "Unexpected file format."},
        {"short.qel", "Unexpected file format."},
    };
    for (const auto& [name, message] : cases) {
        // The list is cleared for each case so that the comparison below proves exactly one
        // message per failed open.
        m_messages.clear();
        CProject doc;
        FakeTree tree;
        doc.AddView(&tree);
        EXPECT_FALSE(doc.OnOpenDocument(path(name))) << name.toStdString();
        EXPECT_EQ(m_messages, QStringList{message});
        // A failed open must not reach the views: the tree keeps what it was showing.
        EXPECT_EQ(tree.fills, 0);
    }
}

TEST_F(ProjectTest, HandMadeFileSavesBackByteForByte) {
    const std::string latin1Label = "\xC4nderung";  // not UTF-8
    // The string lengths lie around the limits of small counters: 254 and 255 still fit in one
    // byte, while 65534 plus the 4 of ".lcp" makes 65538, more than 16 bits can hold. Kinds 0 and
    // -1 belong to no category and must survive as well.
    WorkspaceData data{true,
                       {{1, std::string(255, 'R'), ""},
                        {3, "", ""},
                        {9, latin1Label, std::string(65534, 'p') + ".lcp"},
                        {0, "Def Cons", ""},
                        {-1, std::string(254, 'n'), "/abs/x.lcl"},
                        {13, "o", "rel/o.lco"}}};
    const std::string file = qel::workspace::writeWorkspace(data);
    writeFile("hand.qel", file);
    CProject doc;
    ASSERT_TRUE(doc.OnOpenDocument(path("hand.qel")));
    // The byte C4 does not form valid UTF-8 here, so the name is read as Latin-1 and has to go
    // back to the same single byte on saving.
    EXPECT_EQ(entryAt(doc, 2)->GetName(), QString::fromLatin1(latin1Label.c_str()));
    ASSERT_TRUE(doc.OnSaveDocument(path("hand.qel")));
    EXPECT_EQ(readFile("hand.qel"), file);
}

TEST_F(ProjectTest, RelativePathsAreTakenFromTheWorkspaceFolder) {
    // One path of each sort: empty, below the folder, absolute, and above the folder. On opening,
    // the second and fourth become absolute, the empty one stays empty instead of turning into the
    // folder itself, and the absolute one is left alone.
    const WorkspaceData data{true,
                             {{1, "Project", ""}, {9, "a", "sub/a.lcp"}, {5, "b", "/abs/b.lcl"}, {7, "c", "../c.txt"}}};
    const std::string file = qel::workspace::writeWorkspace(data);
    writeFile("rel.qel", file);
    CProject doc;
    ASSERT_TRUE(doc.OnOpenDocument(path("rel.qel")));
    const QString parent = QDir::cleanPath(m_dir.path() + "/..");
    EXPECT_EQ(entryAt(doc, 0)->GetPath(), "");
    EXPECT_EQ(entryAt(doc, 1)->GetPath(), m_dir.path() + "/sub/a.lcp");
    EXPECT_EQ(entryAt(doc, 2)->GetPath(), "/abs/b.lcl");
    EXPECT_EQ(entryAt(doc, 3)->GetPath(), parent + "/c.txt");

    // Saved into its own folder it stays portable; anywhere else the paths
    // must keep naming the same files.
    ASSERT_TRUE(doc.OnSaveDocument(path("rel.qel")));
    EXPECT_EQ(readFile("rel.qel"), file);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("elsewhere"));
    ASSERT_TRUE(doc.OnSaveDocument(path("elsewhere/rel.qel")));
    // Read back without CProject, which would make relative paths absolute again and so hide what
    // was really stored.
    const WorkspaceData moved = qel::workspace::readWorkspace(readFile("elsewhere/rel.qel"));
    EXPECT_EQ(moved.entries[1].path, (m_dir.path() + "/sub/a.lcp").toStdString());
    EXPECT_EQ(moved.entries[3].path, (parent + "/c.txt").toStdString());
}

TEST_F(ProjectTest, OpenReloadsTheRememberedEditorFile) {
    writeFile("ws.qel", newWorkspaceFile());
    ASSERT_EQ(::mkfifo(path("fifo.lcp").toLocal8Bit().constData(), 0600), 0);
    writeFile("prog.lcp", "program _I");
    writeFile("notes.txt", "notes");
    struct Case {
        const char* what;
        int autoLoad;
        QString remembered;
        bool loads;
    };
    // Just the value 1 switches auto-loading on; 2 counts as off, like 0. A remembered file that
    // is missing or not a regular file is passed over without a message, and the workspace itself
    // still opens.
    const Case cases[] = {
        {"program", 1, path("prog.lcp"), true},
        {"text file", 1, path("notes.txt"), true},
        {"missing file", 1, path("gone.lcp"), false},
        {"FIFO", 1, path("fifo.lcp"), false},  // would hang every later start
        {"device", 1, "/dev/zero", false},
        {"nothing remembered", 1, "", false},
        {"auto-load 2 is off", 2, path("prog.lcp"), false},
        {"auto-load 0", 0, path("prog.lcp"), false},
    };
    for (const Case& c : cases) {
        qel::settings::write(qel::settings::AutoLoadProjectOnStartup, c.autoLoad);
        rememberAutoLoadFile(c.remembered);
        CProject doc;
        FakeEditor editor;
        FakeTree tree;
        doc.AddView(&editor);
        doc.AddView(&tree);
        ASSERT_TRUE(doc.OnOpenDocument(path("ws.qel"))) << c.what;
        EXPECT_EQ(tree.fills, 1) << c.what;
        // Loading a file leaves the title alone and only prepares a pending one.
        // ApplyPendingTitle() then puts it in place and empties it, so the title must be checked
        // before that call.
        EXPECT_EQ(doc.GetTitle(), "ws.qel") << c.what;
        EXPECT_EQ(doc.GetWorkspaceKey(), c.autoLoad == 1 ? folderKey() : QString("ws.qel")) << c.what;
        if (c.loads) {
            EXPECT_EQ(editor.calls, (QStringList{"LoadFile " + c.remembered, "Goto 0,0", "ActivatePane"})) << c.what;
            // Any remembered file is loaded into the editor, but only one with ".lcp" in its path
            // also becomes the last shown program.
            EXPECT_EQ(doc.GetLastShownProgram(), c.remembered.contains(".lcp") ? c.remembered : QString()) << c.what;
            doc.ApplyPendingTitle();
            EXPECT_EQ(doc.GetTitle(), folderKey() + " - " + c.remembered) << c.what;
            EXPECT_TRUE(doc.GetPendingTitle().isEmpty());
        } else {
            EXPECT_TRUE(editor.calls.isEmpty()) << c.what;
            EXPECT_TRUE(doc.GetPendingTitle().isEmpty()) << c.what;
        }
    }
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ProjectTest, ShowFileInEditorRemembersProgramsAndTheTreeItem) {
    CProject doc;
    FakeEditor editor;
    FakeTree tree;
    doc.AddView(&editor);
    doc.AddView(&tree);
    ASSERT_TRUE(doc.OnNewDocument());

    // The cases build on each other, as the document keeps its last program between them. The test
    // is for ".lcp" anywhere in the path and heeds case: a.lcp.txt counts, A.LCP does not and
    // leaves a.lcp.txt in place. The file need not exist.
    const std::pair<QString, QString> cases[] = {
        {"/x/a.lcp.txt", "/x/a.lcp.txt"},
        {"/x/A.LCP", "/x/a.lcp.txt"},
        {"/nowhere/missing.lcp", "/nowhere/missing.lcp"},
        {"/x/lib.lcl", "/nowhere/missing.lcp"},
    };
    for (const auto& [shown, lastProgram] : cases) {
        doc.ShowFileInEditor(shown, 7);
        EXPECT_EQ(editor.calls.back(), "LoadFile " + shown);
        EXPECT_EQ(doc.GetLastShownProgram(), lastProgram) << shown.toStdString();
    }
    // Showing a file without a tree item leaves the earlier item, 7, in force, and the definitions
    // below are still handed to the tree for it.
    doc.ShowFileInEditor("/x/b.lcp", kNoTreeItem);
    EXPECT_EQ(doc.GetEditorItem(), TreeItemHandle(7));

    doc.UpdateDefinitions(QStringList{"_a", "_b"});
    // No value is passed on as such and is not turned into an empty list, so the tree can tell the
    // two apart.
    doc.UpdateDefinitions(std::nullopt);
    ASSERT_EQ(tree.definitions.size(), 2u);
    EXPECT_EQ(tree.definitions[0], (std::pair{std::optional<QStringList>(QStringList{"_a", "_b"}), TreeItemHandle(7)}));
    EXPECT_EQ(tree.definitions[1].first, std::nullopt);

    EXPECT_TRUE(doc.FindDefinition("_a"));
    EXPECT_EQ(editor.calls.back(), "FindDefinition _a");
}

// An editor text that could not be saved is not dropped: no other file
// takes its place, and closing the last window asks first.
TEST_F(ProjectTest, AnUnsavedEditorTextIsKept) {
    CProject doc;
    FakeEditor editor;
    doc.AddView(&editor);
    ASSERT_TRUE(doc.OnNewDocument());
    doc.ShowFileInEditor("/x/a.lcp", 3);
    // From here on the fake editor reports that saving fails. ShowFileInEditor() saves first and
    // gives up on failure, so SaveFile is the sole call, and path, tree item and last program stay
    // those of a.lcp.
    editor.saves = false;
    editor.calls.clear();
    doc.ShowFileInEditor("/x/b.lcp", 4);
    EXPECT_EQ(editor.calls, QStringList{"SaveFile"});
    EXPECT_EQ(editor.GetFilePath(), "/x/a.lcp");
    EXPECT_EQ(doc.GetEditorItem(), TreeItemHandle(3));
    EXPECT_EQ(doc.GetLastShownProgram(), "/x/a.lcp");

    for (const bool discards : {false, true}) {
        editor.dropsUnsaved = discards;
        editor.calls.clear();
        // With another window left the editor is not even asked. The call list below therefore
        // holds one entry for the two calls, from the last window, whose answer decides whether it
        // may close.
        EXPECT_TRUE(doc.CanCloseWindow(false)) << "another window of the workspace keeps the editor";
        EXPECT_EQ(doc.CanCloseWindow(true), discards);
        EXPECT_EQ(editor.calls, QStringList{"WriteBackBeforeClosing"});
    }
}

TEST_F(ProjectTest, ProgramToRunFallsBackToTheLastShownProgram) {
    struct Case {
        QString editorFile;
        QString lastShown;
        int useLastShown;
        QString expected;
    };
    // A program in the editor runs itself. Any other file gives way to the last shown program,
    // provided there is one and the setting is 1; fak.vrk thus leads to prog.lcp. With no file in
    // the editor the answer is empty, even though a program was shown before.
    const Case cases[] = {
        {"/p/notes.txt", "/p/prog.lcp", 1, "/p/prog.lcp"}, {"/p/notes.txt", "/p/prog.lcp", 0, "/p/notes.txt"},
        {"/p/notes.txt", "", 1, "/p/notes.txt"},           {"/p/fak.lcp", "/p/prog.lcp", 1, "/p/fak.lcp"},
        {"/p/fak.vrk", "/p/prog.lcp", 1, "/p/prog.lcp"},   {"", "/p/prog.lcp", 1, ""},
    };
    for (const Case& c : cases) {
        qel::settings::write(qel::settings::UseLastShownProgram, c.useLastShown);
        CProject doc;
        FakeEditor editor;
        doc.AddView(&editor);
        ASSERT_TRUE(doc.OnNewDocument());
        if (!c.lastShown.isEmpty())
            doc.ShowFileInEditor(c.lastShown, kNoTreeItem);
        // Set directly, since ShowFileInEditor() would make fak.lcp the last shown program too and
        // the case could no longer tell the two sources apart.
        editor.m_path = c.editorFile;
        editor.calls.clear();
        EXPECT_EQ(doc.GetProgramToRun(), c.expected) << c.editorFile.toStdString();
        // The editor's file is saved whenever there is one, even if a different program is the one
        // to run.
        EXPECT_EQ(editor.calls, c.editorFile.isEmpty() ? QStringList() : QStringList{"SaveFile"});
    }
    CProject withoutEditor;
    EXPECT_EQ(withoutEditor.GetProgramToRun(), "");
}

TEST_F(ProjectTest, ViewActivationSavesTheEditorAndFindsTheConsoleOnce) {
    CProject doc;
    FakeTree tree;
    FakeEditor editor;
    auto console = std::make_shared<FakeConsole>();
    auto secondWindowConsole = std::make_shared<FakeConsole>();
    doc.AddView(&tree);
    doc.AddView(&editor);
    doc.AddConsole(console);
    doc.AddConsole(secondWindowConsole);
    ASSERT_TRUE(doc.OnNewDocument());

    doc.OnViewActivated(qel::ViewKind::Tree);
    // Of two consoles the one added last is used. It gets the greeting at the first activation,
    // and the later ones must not write it again.
    EXPECT_EQ(doc.Console(), secondWindowConsole);
    EXPECT_EQ(secondWindowConsole->written, "Init ok...\n");
    doc.OnViewActivated(qel::ViewKind::Editor);
    doc.OnViewActivated(qel::ViewKind::Editor);
    // Neither entering the editor nor activating it again saves; leaving it for another view does,
    // and clears the status text.
    EXPECT_TRUE(editor.calls.isEmpty());
    doc.OnViewActivated(qel::ViewKind::Console);
    EXPECT_EQ(editor.calls, (QStringList{"SaveFile", "SetStatusText "}));
    EXPECT_EQ(doc.GetActiveView(), qel::ViewKind::Console);
    EXPECT_EQ(secondWindowConsole->written, "Init ok...\n");
    EXPECT_TRUE(console->written.empty());

    doc.RemoveConsole(console.get());
    EXPECT_EQ(doc.Console(), secondWindowConsole);
    doc.RemoveConsole(secondWindowConsole.get());
    EXPECT_EQ(doc.Console(), nullptr);
}

TEST_F(ProjectTest, CaptionKeepsTheKeyItWasFirstBuiltWith) {
    CProject doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const QString untitled = doc.GetTitle();
    EXPECT_EQ(doc.GetWorkspaceKey(), untitled);
    // The title is built from the key and the given text. The key was fixed while the workspace
    // was untitled, so saving changes the title to ws.qel but a later caption goes back to the
    // untitled name. Only a document opened afresh takes the folder as its key.
    doc.SetCaption(" - /x/a.lcp");
    EXPECT_EQ(doc.GetTitle(), untitled + " - /x/a.lcp");
    ASSERT_TRUE(doc.OnSaveDocument(path("ws.qel")));
    EXPECT_EQ(doc.GetTitle(), "ws.qel");
    EXPECT_EQ(doc.GetWorkspaceKey(), untitled);
    doc.SetCaption("");
    EXPECT_EQ(doc.GetTitle(), untitled);

    CProject reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path("ws.qel")));
    EXPECT_EQ(reopened.GetWorkspaceKey(), folderKey());
}

}  // namespace
