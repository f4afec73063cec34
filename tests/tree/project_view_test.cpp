// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/tree/project_view.h"

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "resources/resource_ids.h"
#include "workspace/project.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using qel::tree::TreeItem;

// Drives a real document and its tree view together with an editor that only records calls, then
// compares the tree as text and the recorded calls as lists. Tests change the document directly
// and have the view rebuilt, or go through the view's own commands, keys and mouse clicks. Dialogs
// and message boxes are answered by handlers a test installs; they capture locals by reference, so
// they have to be taken out before those locals are used again. PrintTo sits in Qt's namespace so
// that GoogleTest finds it by argument-dependent lookup and prints readable strings on failure.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Records what the document asks of its editor.
class FakeEditor final : public ProjectEditorView {
public:
    bool LoadFile(const QString& path) override {
        loaded << path;
        return true;
    }
    bool SaveFile() override { return true; }
    void CloseFile(const QString& path) override { closed << path; }
    // The file loaded last counts as the open one, even after CloseFile. With nothing loaded the
    // index is -1, for which value() returns an empty string instead of failing.
    QString GetFilePath() const override { return loaded.value(loaded.size() - 1); }
    void SetStatusText(const QString&) override {}
    // Stored as x = column and y = line, so the expected points in the tests are written column
    // first.
    void GotoLineColumn(int line, int column) override { positions << QPoint(column, line); }
    void ScanDefinitions() override {}
    bool FindDefinition(const QString& text) override {
        searched << text;
        return true;
    }
    void ActivatePane() override {}

    // Each list keeps the calls in order. Tests compare whole lists, so an extra call fails them
    // just as a missing one does.
    QStringList loaded, closed, searched;
    QList<QPoint> positions;
};

// One line per item: indentation, label, picture letter, "+" when expanded.
QString dump(QTreeWidgetItem* item, int depth) {
    // Indexed by the item's picture number: 0 gives R, 1 C, 2 O, 3 F and 4 D. The letters must
    // stay in the order of the picture values, and a new picture needs its letter here.
    static const char pictures[] = "RCOFD";
    const auto* treeItem = qel::tree::asTreeItem(item);
    QString line = QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char(' ') +
                   QLatin1Char(pictures[treeItem ? treeItem->picture() : 0]);
    // Taken from the widget, not from the picture, so "C+" would reveal an expanded folder that
    // still shows the closed picture.
    if (item->isExpanded())
        line += QLatin1Char('+');
    QString text = line + QLatin1Char('\n');
    // Children of collapsed items are listed too, in the order the widget holds them, each level
    // two spaces deeper.
    for (int i = 0; i < item->childCount(); ++i)
        text += dump(item->child(i), depth + 1);
    return text;
}

// Each test gets a fresh document, view and editor. The members are destroyed in reverse order of
// declaration, so the document is still there while the view goes away.
class TreeViewTest : public testing::Test {
protected:
    // View and editor are attached before the new document is made, so the tree is already filled
    // when a test starts. If the assertion fails, GoogleTest skips the test body. The view is
    // shown at a fixed size because the mouse tests work with item positions.
    void SetUp() override {
        view.SetProject(&project);
        project.AddView(&editor);
        ASSERT_TRUE(project.OnNewDocument());
        view.resize(300, 400);
        view.show();
    }
    // The choosers installed by tests refer to their local variables, so none may outlive its
    // test.
    void TearDown() override { qel::setFileChooser({}); }

    QString tree() const {
        QString text;
        QTreeWidget* widget = view.treeWidget();
        for (int i = 0; i < widget->topLevelItemCount(); ++i)
            text += dump(widget->topLevelItem(i), 0);
        return text;
    }
    // The item with that label, searched depth first.
    TreeItem* item(const QString& label, int occurrence = 0) const {
        // The recursive search also reaches items in collapsed folders. Labels can repeat, as each
        // program group has its own "Input"; `occurrence` picks among them, and one past the last
        // match gives null.
        const auto found = view.treeWidget()->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
        return occurrence < found.size() ? qel::tree::asTreeItem(found[occurrence]) : nullptr;
    }
    // Takes the first match in list order. A new program group goes in right after the root, so
    // "Input" means the category of the newest group. Null when no entry has the label.
    const CProjectFile* entry(const QString& label) const {
        for (const auto& e : *project.GetFileList())
            if (e->GetName() == label)
                return e.get();
        return nullptr;
    }
    // A failed assertion leaves only this helper; the calling test carries on with the old
    // selection.
    void select(const QString& label, int occurrence = 0) {
        TreeItem* it = item(label, occurrence);
        ASSERT_NE(it, nullptr) << label.toStdString();
        view.treeWidget()->setCurrentItem(it);
    }
    // Whether the tree offers Cut, Insert Program or Insert File now.
    bool enabled(int id) {
        // An id outside these three is a mistake in the test, so it is recorded as a failure
        // instead of passing as a disabled command.
        switch (id) {
        case qel::res::ID_EDIT_CUT: return view.CanCut();
        case qel::res::ID_INSERT_PROGRAM: return view.CanInsertProgram();
        case qel::res::ID_INSERT_FILE: return view.CanInsertFile();
        default: ADD_FAILURE() << "the tree has no command " << id; return false;
        }
    }
    // Adds the entry to the document alone: no file is made on disk, and tests rebuild the tree
    // before they look for the item. The category must exist, since its entry is used unchecked.
    // The file goes in right after it, with the category's kind passed on, so files added later
    // come first in the list.
    void addFile(const QString& category, const QString& label) {
        const CProjectFile* cat = entry(category);
        project.InsertFile(label, QStringLiteral("/w/") + label, cat->GetKind(), cat);
    }

    CProject project;
    CProjectView view;
    FakeEditor editor;
};

// Nothing is called here on purpose: the expected text is what making the new document alone has
// put into the tree.
TEST_F(TreeViewTest, NewWorkspaceShowsRootExpandedWithClosedFolders) {
    EXPECT_EQ(tree(),
              "Project R+\n"
              "  Libraries C\n"
              "  Descriptions C\n"
              "  Tests C\n");
}

TEST_F(TreeViewTest, InsertProgramRebuildsWithNewestGroupFirstAndAllButRootCollapsed) {
    addFile(QStringLiteral("Libraries"), QStringLiteral("b.lcl"));
    view.FillTree();
    // Opened only so that the later rebuild has something to collapse; the expected text shows
    // Libraries closed again.
    item(QStringLiteral("Libraries"))->setExpanded(true);
    select(QStringLiteral("Project"));
    view.InsertProgram();
    // Index 1 is the entry right after the root, the group just inserted. Renaming it keeps the
    // two groups apart, as the next one is labelled "Program" again.
    project.GetFileList()->at(1)->SetName(QStringLiteral("Older"));
    select(QStringLiteral("Project"));
    view.InsertProgram();
    // Two groups now have an "Input"; entry() finds the newer one's first, so main.lcp is expected
    // under Program and not under Older.
    addFile(QStringLiteral("Input"), QStringLiteral("main.lcp"));
    view.FillTree();

    // The newer group stands above the older one, and both stand before the fixed categories.
    EXPECT_EQ(tree(),
              "Project R+\n"
              "  Program C\n"
              "    Input C\n"
              "      main.lcp F\n"
              "    Translation C\n"
              "    Output C\n"
              "  Older C\n"
              "    Input C\n"
              "    Translation C\n"
              "    Output C\n"
              "  Libraries C\n"
              "    b.lcl F\n"
              "  Descriptions C\n"
              "  Tests C\n");
}

TEST_F(TreeViewTest, ExpandingSortsCategoriesOnlyAndSwitchesFolderPictures) {
    // Added in this order the list holds b, C, a. The mixed case matters: sorted without regard to
    // case the result is a, b, C, while an order by character code would put C first.
    for (const char* name : {"a.lcl", "C.lcl", "b.lcl"})
        addFile(QStringLiteral("Libraries"), QString::fromLatin1(name));
    select(QStringLiteral("Project"));
    view.InsertProgram();
    // With this name a sorted root would show Zeta last, so its place before Libraries in the
    // expected text proves that the groups keep their list order.
    project.GetFileList()->at(1)->SetName(QStringLiteral("Zeta"));
    select(QStringLiteral("Project"));
    view.InsertProgram();
    // List order: newest first.
    EXPECT_EQ(item(QStringLiteral("Libraries"))->child(0)->text(0), "b.lcl");

    item(QStringLiteral("Libraries"))->setExpanded(true);
    item(QStringLiteral("Zeta"))->setExpanded(true);
    // The root is already expanded, so it has to be closed first for the next line to be a real
    // expansion. Its children must not be sorted by it.
    item(QStringLiteral("Project"))->setExpanded(false);
    item(QStringLiteral("Project"))->setExpanded(true);

    // Only the files under Libraries have moved. Zeta was expanded too, yet keeps Input,
    // Translation, Output, which is not alphabetical. The root keeps its own picture, R, while
    // open.
    EXPECT_EQ(tree(),
              "Project R+\n"
              "  Program C\n"
              "    Input C\n"
              "    Translation C\n"
              "    Output C\n"
              "  Zeta O+\n"
              "    Input C\n"
              "    Translation C\n"
              "    Output C\n"
              "  Libraries O+\n"
              "    a.lcl F\n"
              "    b.lcl F\n"
              "    C.lcl F\n"
              "  Descriptions C\n"
              "  Tests C\n");
    // Closing the folder has to switch the picture back as well.
    item(QStringLiteral("Libraries"))->setExpanded(false);
    EXPECT_EQ(item(QStringLiteral("Libraries"))->picture(), qel::tree::kFolderClosed);
}

TEST_F(TreeViewTest, CutRemovesEntriesAndClosesEmptiedFolders) {
    addFile(QStringLiteral("Libraries"), QStringLiteral("only.lcl"));
    select(QStringLiteral("Project"));
    view.InsertProgram();
    addFile(QStringLiteral("Input"), QStringLiteral("main.lcp"));
    view.FillTree();
    // The folder must show the open picture first, or the later check for the closed one would
    // prove nothing.
    item(QStringLiteral("Libraries"))->setExpanded(true);
    ASSERT_EQ(item(QStringLiteral("Libraries"))->picture(), qel::tree::kFolderOpen);

    select(QStringLiteral("only.lcl"));
    ASSERT_TRUE(enabled(qel::res::ID_EDIT_CUT));
    // One cut has three effects to check: the entry leaves the document, the folder closes because
    // its last child is gone, and the editor is told to close the file by its full path.
    view.Cut();
    EXPECT_EQ(entry(QStringLiteral("only.lcl")), nullptr);
    EXPECT_EQ(item(QStringLiteral("Libraries"))->picture(), qel::tree::kFolderClosed);
    EXPECT_EQ(editor.closed, QStringList{"/w/only.lcl"});

    // A program group goes with its categories and files.
    select(QStringLiteral("Program"));
    // The group takes five entries with it: itself, its three categories and main.lcp. That leaves
    // the root and the three fixed categories, hence the 4 below.
    view.Cut();
    EXPECT_EQ(tree(),
              "Project R+\n"
              "  Libraries C\n"
              "  Descriptions C\n"
              "  Tests C\n");
    EXPECT_EQ(project.GetFileList()->size(), 4u);
    EXPECT_TRUE(project.IsModified());

    // Categories and the root cannot be cut; with no selection Cut does nothing.
    select(QStringLiteral("Libraries"));
    EXPECT_FALSE(enabled(qel::res::ID_EDIT_CUT));
    view.Cut();
    view.treeWidget()->clearSelection();
    // Without a selection Cut is offered, unlike the two insert commands, so it must cope with
    // finding nothing to remove. The entry count after the call shows that it does.
    EXPECT_TRUE(enabled(qel::res::ID_EDIT_CUT));
    view.Cut();
    EXPECT_EQ(project.GetFileList()->size(), 4u);
}

TEST_F(TreeViewTest, CommandStatesFollowTheSelectedItem) {
    addFile(QStringLiteral("Libraries"), QStringLiteral("lib.lcl"));
    select(QStringLiteral("Project"));
    view.InsertProgram();
    addFile(QStringLiteral("Output"), QStringLiteral("run.lco"));
    addFile(QStringLiteral("Tests"), QStringLiteral("run.lct"));
    view.FillTree();
    // Hangs a definition below the file, so that the table can cover that kind of item as well.
    view.SetDefinitionItems(QStringList{"_def"}, item(QStringLiteral("lib.lcl"))->handle());

    struct Row {
        const char* label;
        bool cut, insertProgram, insertFile;
    };
    // Programs go in only at the root, files in a category or next to a file of one, and Cut takes
    // program groups and files. A definition allows none of the three.
    const Row rows[] = {
        {"Project", false, true, false}, {"Program", true, false, false}, {"Input", false, false, true},
        {"Output", false, false, true},  {"run.lco", true, false, true},  {"Libraries", false, false, true},
        {"lib.lcl", true, false, true},  {"_def", false, false, false},   {"Tests", false, false, true},
        {"run.lct", true, false, true},
    };
    for (const Row& row : rows) {
        // The states are asked for after each change of selection, so a state left over from the
        // previous row would show up as a failure.
        select(QString::fromLatin1(row.label));
        EXPECT_EQ(enabled(qel::res::ID_EDIT_CUT), row.cut) << row.label;
        EXPECT_EQ(enabled(qel::res::ID_INSERT_PROGRAM), row.insertProgram) << row.label;
        EXPECT_EQ(enabled(qel::res::ID_INSERT_FILE), row.insertFile) << row.label;
    }
    view.treeWidget()->clearSelection();
    EXPECT_FALSE(enabled(qel::res::ID_INSERT_PROGRAM));
    EXPECT_FALSE(enabled(qel::res::ID_INSERT_FILE));

    // The context menu carries the same states.
    select(QStringLiteral("Project"));
    // The actions stand in the order of the table's columns, and their states match its "Project"
    // row: only the middle one is enabled.
    const QList<QAction*> actions = view.contextMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Cut");
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
}

TEST_F(TreeViewTest, LabelsEditOnlyOnRootAndProgramGroups) {
    select(QStringLiteral("Project"));
    view.InsertProgram();
    addFile(QStringLiteral("Libraries"), QStringLiteral("lib.lcl"));
    view.FillTree();
    // Cleared after the preparations, so that a modified document further down can only come from
    // the rename.
    project.SetModifiedFlag(false);
    qel::tree::ProjectTreeWidget* widget = view.treeWidget();

    // One fixed category, one category inside a program group and one file. Editing is asked for
    // by a direct call, so the refusal does not hang on how a key is handled.
    for (const char* refused : {"Libraries", "Input", "lib.lcl"}) {
        select(QString::fromLatin1(refused));
        widget->editItem(item(QString::fromLatin1(refused)));
        EXPECT_FALSE(widget->isEditingLabel()) << refused;
    }

    select(QStringLiteral("Program"));
    QTest::keyClick(widget, Qt::Key_F2);
    ASSERT_TRUE(widget->isEditingLabel());
    // The line edit exists only while a label is being edited, so it has to be looked up after F2.
    auto* editorField = widget->findChild<QLineEdit*>();
    ASSERT_NE(editorField, nullptr);
    editorField->setText(QStringLiteral("Sorting"));
    QTest::keyClick(editorField, Qt::Key_Return);
    QCoreApplication::processEvents();  // the commit is queued
    EXPECT_EQ(project.GetFileList()->at(1)->GetName(), "Sorting");
    EXPECT_TRUE(project.IsModified());

    // Escape keeps the old label.
    project.SetModifiedFlag(false);
    select(QStringLiteral("Project"));
    QTest::keyClick(widget, Qt::Key_F2);
    // Looked up anew, because the field of the first edit has ended with its commit.
    editorField = widget->findChild<QLineEdit*>();
    ASSERT_NE(editorField, nullptr);
    editorField->setText(QStringLiteral("Other"));
    QTest::keyClick(editorField, Qt::Key_Escape);
    // Commits are queued, so the events have to run before the check; otherwise a commit made by
    // mistake would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(project.GetFileList()->at(0)->GetName(), "Project");
    EXPECT_FALSE(project.IsModified());
}

// Exit or closing the workspace during a label edit: the rename is in the
// document before the save question is asked.
TEST_F(TreeViewTest, AnOpenLabelEditIsCommittedBeforeTheSaveQuestion) {
    // With the flag cleared, only the pending rename can give the document a reason to ask about
    // saving.
    project.SetModifiedFlag(false);
    qel::tree::ProjectTreeWidget* widget = view.treeWidget();
    select(QStringLiteral("Project"));
    QTest::keyClick(widget, Qt::Key_F2);
    auto* editorField = widget->findChild<QLineEdit*>();
    ASSERT_NE(editorField, nullptr);
    editorField->setText(QStringLiteral("Renamed"));
    QStringList asked;
    // Answering No lets the close go on without writing a file, so no path or chooser is needed
    // here.
    qel::setMessageHandler([&](const qel::Message& m) {
        asked << m.text;
        return qel::MessageResult::No;
    });
    // No events are processed before this call: the queued commit would come too late, so the open
    // edit has to be finished within SaveModified itself.
    EXPECT_TRUE(project.SaveModified());
    qel::setMessageHandler({});
    EXPECT_EQ(project.GetFileList()->at(0)->GetName(), "Renamed");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Save changes to "))) << asked[0].toStdString();
    EXPECT_FALSE(widget->isEditingLabel());
}

// A label edit still open when its view is destroyed ends with the view: as
// the view's window goes away after the view's own part, the editor's focus
// loss commits nothing into the half-destroyed view, and the document keeps
// its label.
TEST_F(TreeViewTest, AnOpenLabelEditEndsWithItsView) {
    project.SetModifiedFlag(false);
    // Made on the heap so that it can be destroyed in the middle of the test, while the fixture's
    // document lives on to be checked.
    auto* other = new CProjectView;
    other->SetProject(&project);
    other->resize(300, 400);
    other->show();
    // The line edit gets keyboard focus only in an active window. Without focus there would be no
    // focus loss during destruction, and the test would pass without testing anything.
    QApplication::setActiveWindow(other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    qel::tree::ProjectTreeWidget* widget = other->treeWidget();
    widget->setCurrentItem(widget->topLevelItem(0));
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_F2);
    ASSERT_TRUE(widget->isEditingLabel());
    auto* editorField = widget->findChild<QLineEdit*>();
    ASSERT_NE(editorField, nullptr);
    ASSERT_TRUE(editorField->hasFocus());
    editorField->setText(QStringLiteral("Lost"));
    delete other;
    // Gives a commit that was queued during destruction the chance to run, so that it would be
    // seen in the label or the modified flag.
    QCoreApplication::processEvents();
    EXPECT_EQ(project.GetFileList()->at(0)->GetName(), "Project");
    EXPECT_FALSE(project.IsModified());
}

TEST_F(TreeViewTest, DefinitionItemsFollowTheEditorsNames) {
    addFile(QStringLiteral("Libraries"), QStringLiteral("lib.lcl"));
    view.FillTree();
    const TreeItemHandle file = item(QStringLiteral("lib.lcl"))->handle();
    // Looks the file item up again on each call, so it also works after FillTree has replaced the
    // items.
    auto children = [&] {
        QStringList names;
        for (int i = 0; i < item(QStringLiteral("lib.lcl"))->childCount(); ++i)
            names << item(QStringLiteral("lib.lcl"))->child(i)->text(0);
        return names;
    };

    ASSERT_TRUE(view.SetDefinitionItems(QStringList{"_a", "_b", "_c"}, file));
    // The pointer is kept to show that an update reuses items: going from _a, _b, _c to _a, _c, _d
    // must leave the item of _a in place and not build the list anew.
    QTreeWidgetItem* keptA = item(QStringLiteral("lib.lcl"))->child(0);
    ASSERT_TRUE(view.SetDefinitionItems(QStringList{"_a", "_c", "_d"}, file));
    EXPECT_EQ(children(), (QStringList{"_a", "_c", "_d"}));
    EXPECT_EQ(item(QStringLiteral("lib.lcl"))->child(0), keptA);
    EXPECT_EQ(qel::tree::asTreeItem(keptA)->picture(), qel::tree::kDefinitionPicture);
    ASSERT_TRUE(view.SetDefinitionItems(QStringList{"_a"}, file));
    EXPECT_EQ(children(), QStringList{"_a"});
    // No list at all, as opposed to a shorter one, also counts as success and removes the
    // remaining names.
    ASSERT_TRUE(view.SetDefinitionItems(std::nullopt, file));
    EXPECT_TRUE(children().isEmpty());

    // Not a file item, or a handle made stale by a rebuild.
    EXPECT_FALSE(view.SetDefinitionItems(QStringList{"_x"}, item(QStringLiteral("Libraries"))->handle()));
    EXPECT_FALSE(view.SetDefinitionItems(QStringList{"_x"}, kNoTreeItem));
    // A rebuild makes new items, so the handle taken at the start no longer names one. It must be
    // refused, and the new item of the same file must stay without children.
    view.FillTree();
    EXPECT_FALSE(view.SetDefinitionItems(QStringList{"_x"}, file));
    EXPECT_TRUE(children().isEmpty());
}

TEST_F(TreeViewTest, DoubleClickOpensFilesAndFindsDefinitions) {
    addFile(QStringLiteral("Libraries"), QStringLiteral("lib.lcl"));
    view.FillTree();
    item(QStringLiteral("Libraries"))->setExpanded(true);
    QTreeWidget* widget = view.treeWidget();
    // The click goes to the viewport, because visualItemRect gives its coordinates. The item has
    // to be visible, so its parent folders must be expanded first.
    auto doubleClick = [&](const QString& label) {
        select(label);
        const QPoint at = widget->visualItemRect(item(label)).center();
        QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, at);
    };

    doubleClick(QStringLiteral("lib.lcl"));
    EXPECT_EQ(editor.loaded, QStringList{"/w/lib.lcl"});
    EXPECT_EQ(editor.positions, QList<QPoint>{QPoint(0, 0)});
    // The opened file's item now receives the editor's names.
    project.UpdateDefinitions(QStringList{"_main", "helper"});
    ASSERT_EQ(item(QStringLiteral("lib.lcl"))->childCount(), 2);

    item(QStringLiteral("lib.lcl"))->setExpanded(true);
    doubleClick(QStringLiteral("_main"));
    doubleClick(QStringLiteral("helper"));
    // Both names were double-clicked, but only the one with the leading underscore is searched for
    // in the editor.
    EXPECT_EQ(editor.searched, QStringList{"_main"});

    // Folders just open and close.
    doubleClick(QStringLiteral("Descriptions"));
    EXPECT_EQ(editor.loaded.size(), 1);
}

TEST_F(TreeViewTest, InsertFileGoesIntoTheCategoryInAlphabeticalOrder) {
    addFile(QStringLiteral("Libraries"), QStringLiteral("b.lcl"));
    addFile(QStringLiteral("Libraries"), QStringLiteral("d.lcl"));
    view.FillTree();
    qel::FileDialogRequest asked;
    // Handed out from the front, one for each dialog: c.lcl first, then a.lcl. A third dialog
    // would find the list empty.
    QStringList answers{"/w/c.lcl", "/w/a.lcl"};
    qel::setFileChooser([&](const qel::FileDialogRequest& request) {
        asked = request;
        return std::optional<QString>(answers.takeFirst());
    });

    // The category stays closed and keeps its picture.
    select(QStringLiteral("Libraries"));
    view.InsertFile();
    EXPECT_EQ(asked.title, "Insert File into Project");
    EXPECT_EQ(asked.filter, "Library-Files (*.lcl)|*.lcl||");
    EXPECT_EQ(asked.defaultExtension, "lcl");
    EXPECT_FALSE(asked.fileMustExist);
    // The list held d, b, and c.lcl went in before them. As the closed folder is not sorted, the
    // tree shows c, d, b.
    EXPECT_EQ(tree(),
              "Project R+\n"
              "  Libraries C\n"
              "    c.lcl F\n"
              "    d.lcl F\n"
              "    b.lcl F\n"
              "  Descriptions C\n"
              "  Tests C\n");
    const CProjectFile* inserted = entry(QStringLiteral("c.lcl"));
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetKind(), EntryKind::LibraryFile);
    EXPECT_EQ(project.GetFileList()->at(2).get(), inserted);  // right after its category

    // With a file selected, its category takes the new file.
    item(QStringLiteral("Libraries"))->setExpanded(true);
    select(QStringLiteral("b.lcl"));
    view.InsertFile();
    EXPECT_EQ(tree(),
              "Project R+\n"
              "  Libraries O+\n"
              "    a.lcl F\n"
              "    b.lcl F\n"
              "    c.lcl F\n"
              "    d.lcl F\n"
              "  Descriptions C\n"
              "  Tests C\n");
}

// A new program or test file is made where the dialog names it, after asking.
TEST_F(TreeViewTest, InsertingAMissingInputOrTestFileMakesItAndTakesItIntoTheProject) {
    struct Case {
        const char* category;
        const char* file;
        const char* filter;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"Input", "fact.lcp", "Lambda-Programs (*.lcp)|*.lcp||", EntryKind::InputFile},
        {"Tests", "fact.lct", "Test-Files (*.lct)|*.lct||", EntryKind::TestFile},
    };
    QTemporaryDir dir;
    // The folder of the workspace file is the one in which the dialog is expected to open.
    project.SetPathName(dir.filePath(QStringLiteral("ws.qel")));
    select(QStringLiteral("Project"));
    view.InsertProgram();
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // The editor shows the file, opened with New before it was listed.
        editor.loaded << path;
        // The title now says that the file is outside the project. The last check of the loop
        // expects this note to be gone once the file is taken in.
        project.SetCaption(QStringLiteral(" - ") + path + QStringLiteral(" (not in Project)"));

        qel::FileDialogRequest asked;
        qel::setFileChooser([&](const qel::FileDialogRequest& request) {
            asked = request;
            return std::optional<QString>(dir.filePath(QStringLiteral("fact")));  // the extension is added
        });
        QStringList questions;
        // Yes stands for the user agreeing that the missing file is made; nothing has created it
        // before this point.
        qel::setMessageHandler([&](const qel::Message& message) {
            questions << message.text;
            return qel::MessageResult::Yes;
        });
        select(QString::fromLatin1(c.category));
        view.InsertFile();
        // The handler refers to this round's `questions`, so it must be gone before the round
        // ends. The chooser is replaced by the next round or by TearDown.
        qel::setMessageHandler({});

        EXPECT_EQ(asked.filter, c.filter);
        EXPECT_EQ(asked.folder, QFileInfo(dir.path()).absoluteFilePath());
        EXPECT_TRUE(asked.promptToCreate) << c.file;
        // The chooser returned "fact" without an extension, so for the first case this proves that
        // "fact.lcp" was put together and really made on disk.
        EXPECT_TRUE(QFileInfo(path).isFile()) << c.file;
        ASSERT_NE(entry(QString::fromLatin1(c.file)), nullptr);
        EXPECT_EQ(entry(QString::fromLatin1(c.file))->GetKind(), c.kind);
        EXPECT_EQ(project.GetTitle(), project.GetWorkspaceKey() + QStringLiteral(" - ") + path);
    }
}

TEST_F(TreeViewTest, ClickOnBlankSpaceKeepsTheSelection) {
    select(QStringLiteral("Libraries"));
    // Five pixels above the lower edge of the viewport, well below the few rows of a new
    // workspace.
    QTest::mouseClick(view.treeWidget()->viewport(), Qt::LeftButton, {},
                      QPoint(20, view.treeWidget()->viewport()->height() - 5));
    ASSERT_NE(view.treeWidget()->currentItem(), nullptr);
    // Qt keeps the current item and the selection apart, so an item can stay current and yet lose
    // its selection. Both are checked, and then a command that depends on them.
    EXPECT_TRUE(view.treeWidget()->currentItem()->isSelected());
    EXPECT_EQ(view.treeWidget()->currentItem()->text(0), QStringLiteral("Libraries"));
    EXPECT_TRUE(enabled(qel::res::ID_INSERT_FILE));
}

}  // namespace
