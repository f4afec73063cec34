// SPDX-License-Identifier: GPL-3.0-or-later
// Which of the main window's commands are enabled: without a workspace, with
// each view of a workspace window active, and during a run.  Every command
// of the menus and the panes' keys is listed in every row: those not named
// as enabled must be disabled.

#include "build_test_support.h"
#include "console/cio_view.h"
#include "editor/input_window.h"
#include "platform/settings_store.h"
#include "resources/menus.h"
#include "resources/resource_ids.h"
#include "runs/interpreter_run.h"
#include "runs/project_build.h"
#include "runs/run_registry.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "workspace/project.h"
#include "workspace/tree/project_view.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QTreeWidget>
#include <set>

namespace qel {
namespace {

using namespace res;

// Each value is a state that enter() builds on a fresh main frame. The last three need a run that
// does not end by itself, which is why the fixture prepares an endless program and an endless
// check.
enum class Situation {
    NoWorkspace,
    TreeWithRoot,
    TreeWithProgram,
    TreeWithLibraries,
    EditorWithSelection,
    ConsoleWithSelection,
    Executing,
    Paused,
    Checking,
};

// One row of the table at the end. A command that a row leaves out of enabled, and that is not in
// kAlways, is expected to be disabled, so a new menu entry or key makes rows fail until it is
// listed where it belongs.
struct RoutingCase {
    const char* name;
    Situation situation;
    std::set<int> enabled;  // beyond the commands enabled everywhere
    std::set<int> checked;  // of Pause
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failure messages
// instead of the bytes of the struct.
void PrintTo(const RoutingCase& c, std::ostream* out) { *out << c.name; }

// What every situation offers, and what every open workspace adds.
const std::set<int> kAlways = {ID_NEW_WORKSPACE,   ID_OPEN_WORKSPACE, ID_PRINT_SETUP,  ID_EXIT,
                               ID_ABOUT,           ID_HELP_TOPICS,    ID_VIEW_TOOLBAR, ID_VIEW_BUILD_BAR,
                               ID_VIEW_STATUS_BAR, ID_VIEW_RUN_ICON,  ID_HELP,         ID_CONTEXT_HELP};
// Every row but NoWorkspace adds this set, whichever view is active and whether or not something
// is running.
const std::set<int> kWorkspace = {ID_CLOSE_WORKSPACE, ID_SAVE_WORKSPACE,       ID_SAVE_WORKSPACE_AS, ID_EDITOR_NEW,
                                  ID_EDITOR_OPEN,     ID_WORKSPACE_PROPERTIES, ID_BUILD_SETTINGS,    ID_WINDOW_NEW,
                                  ID_WINDOW_CASCADE,  ID_WINDOW_TILE,          ID_WINDOW_ARRANGE,    ID_NEXT_PANE,
                                  ID_PREV_PANE};

// Every command of the menus and of the keys.
std::set<int> everyCommand() {
    // A set, because one command may stand in both menus and have a key as well; it is then tested
    // once. Only menu items with a positive id are taken, as the test demands an action for each
    // id collected here.
    std::set<int> commands;
    for (int menuId : {IDR_MAINFRAME, IDR_WORKSPACE})
        for (const Popup& popup : menu(menuId))
            for (const MenuItem& item : popup.items)
                if (item.id > 0)
                    commands.insert(item.id);
    for (const Accelerator& key : accelerators())
        commands.insert(key.id);
    return commands;
}

// The union of the parts, so that a row can combine shared sets with a few ids of its own. An id
// named in two parts does no harm.
std::set<int> with(std::initializer_list<std::set<int>> parts) {
    std::set<int> all;
    for (const std::set<int>& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

// The order in a test is: SetUp builds the files and the frame, enter() brings the window into the
// row's situation, the test body compares the actions, and TearDown ends what still runs.
class CommandRouting : public ::testing::TestWithParam<RoutingCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The program is compiled up front, so Execute later finds a finished file, and a compile
        // failure ends the test here rather than as a timeout in enter().
        endless = testing::compileProgram(folder, "endless.lcp", testing::kEndlessProgram);
        ASSERT_FALSE(endless.empty());
        endlessTest = testing::writeFile(folder, "endless.lct", testing::kEndlessCheck);
        // The step limit is raised so far that the endless program is still running when the
        // commands are examined; a small limit could end it and turn the running rows into idle
        // ones.
        settings::write(settings::MaxSteps, 2'000'000'000);
        frame = std::make_unique<CMainFrame>();
        frame->show();
    }
    // Runs are ended while the frame and its workspace still exist; only then is the frame
    // destroyed. In the NoWorkspace row project is still null at this point.
    void TearDown() override {
        testing::endRuns(project);
        frame.reset();
    }

    CChildFrame* window() const { return frame->activeMdiChild(); }
    // Looks through all levels of the tree for an item with exactly this label and makes the first
    // match current, since the enabled commands depend on the selected item.
    void selectInTree(const QString& label) {
        QTreeWidget* tree = window()->TreeView()->treeWidget();
        const auto found = tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << label.toStdString();
        tree->setCurrentItem(found.front());
    }
    void showProgram() { project->ShowFileInEditor(QString::fromStdString(endless), kNoTreeItem); }
    // A paused run still counts as executing in the run state, so both flags are needed to tell a
    // run that is moving from one that is held.
    bool executing() const { return project->GetRunState().executing && !project->GetRunState().paused; }

    // Goes through the window's own actions and views as a user would, so the enabled states come
    // from the same paths as in use. On return the situation has been reached, not merely asked
    // for.
    void enter(Situation situation) {
        if (situation == Situation::NoWorkspace)
            return;
        // The cast yields null when the new workspace is not a CBuildProject, which the next line
        // turns into a failure before the pointer is used.
        project = dynamic_cast<CBuildProject*>(frame->NewWorkspace());
        ASSERT_NE(project, nullptr);
        switch (situation) {
        case Situation::NoWorkspace: break;
        case Situation::TreeWithRoot: selectInTree(QStringLiteral("Project")); break;
        case Situation::TreeWithProgram:
            project->InsertProgram();
            // The program was inserted into the project directly, so the tree is filled again
            // before its new item is looked up by label.
            window()->TreeView()->FillTree();
            selectInTree(QStringLiteral("Program"));
            break;
        case Situation::TreeWithLibraries: selectInTree(QStringLiteral("Libraries")); break;
        case Situation::EditorWithSelection:
            showProgram();
            window()->SetActiveView(ViewKind::Editor);
            window()->EditorView()->selectAll();
            break;
        case Situation::ConsoleWithSelection:
            showProgram();
            window()->SetActiveView(ViewKind::Console);
            window()->ConsoleView()->SelectAll();
            break;
        case Situation::Checking:
            // Check acts on the file shown in the editor, so the test file is opened first and the
            // action triggered after it.
            project->ShowFileInEditor(QString::fromStdString(endlessTest), kNoTreeItem);
            frame->Action(ID_CHECK)->trigger();
            ASSERT_TRUE(testing::waitFor([this] { return executing(); }));
            break;
        // Both situations start alike. Pause is triggered only once the run is seen executing, and
        // its flag is checked without waiting because it must be set when the action returns.
        case Situation::Executing:
        case Situation::Paused:
            showProgram();
            frame->Action(ID_EXECUTE)->trigger();
            ASSERT_TRUE(testing::waitFor([this] { return executing(); }));
            if (situation == Situation::Paused) {
                frame->Action(ID_PAUSE)->trigger();
                ASSERT_TRUE(project->GetRunState().paused);
            }
            break;
        }
    }

    QTemporaryDir folder;
    std::string endless;
    std::string endlessTest;
    std::unique_ptr<CMainFrame> frame;
    // Not owned: the frame made the workspace. It stays null until enter() opens one.
    CBuildProject* project = nullptr;
};

// Checks both directions: an expected command that is disabled fails, and so does an enabled
// command that the row does not expect.
TEST_P(CommandRouting, OffersWhatTheActiveWindowCanDo) {
    const RoutingCase& c = GetParam();
    enter(c.situation);
    const std::set<int> enabled = with({kAlways, c.enabled});
    for (int id : everyCommand()) {
        const QAction* action = frame->Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->isEnabled(), enabled.count(id) == 1) << c.name << ": " << action->text().toStdString();
    }
    // Asked in every row, so Pause must also be unchecked in the eight rows that do not name it.
    EXPECT_EQ(frame->Action(ID_PAUSE)->isChecked(), c.checked.count(ID_PAUSE) == 1);
}

const std::set<int> kEditing = {ID_EDIT_CUT,     ID_EDIT_COPY,       ID_EDIT_PASTE,  ID_EDIT_DELETE, ID_EDIT_FIND,
                                ID_EDIT_REPLACE, ID_EDIT_SELECT_ALL, ID_EDITOR_SAVE, ID_PRINT,       ID_PRINT_PREVIEW};
// Offered while a program is shown and the editor or the console is active. The tree rows and the
// running rows leave these out.
const std::set<int> kRunnable = {ID_COMPILE, ID_EXECUTE, ID_CHECK};
const std::set<int> kRunning = {ID_PAUSE, ID_STOP};

// The last argument makes each row's name part of the test's name. GoogleTest wants such names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Situations, CommandRouting,
    ::testing::Values(
        RoutingCase{"NoWorkspace", Situation::NoWorkspace, {}, {}},
        RoutingCase{"TreeWithRoot", Situation::TreeWithRoot, with({kWorkspace, {ID_INSERT_PROGRAM}}), {}},
        RoutingCase{"TreeWithProgram", Situation::TreeWithProgram, with({kWorkspace, {ID_EDIT_CUT, ID_BUILD}}), {}},
        RoutingCase{"TreeWithLibraries", Situation::TreeWithLibraries, with({kWorkspace, {ID_INSERT_FILE}}), {}},
        RoutingCase{"EditorWithSelection", Situation::EditorWithSelection, with({kWorkspace, kEditing, kRunnable}), {}},
        RoutingCase{"ConsoleWithSelection",
                    Situation::ConsoleWithSelection,
                    with({kWorkspace, {ID_EDIT_COPY, ID_EDIT_SELECT_ALL}, kRunnable}),
                    {}},
        // The tree is active and nothing selected there: Cut is offered and does nothing.
        RoutingCase{"Executing", Situation::Executing, with({kWorkspace, {ID_EDIT_CUT}, kRunning}), {}},
        RoutingCase{"Paused", Situation::Paused, with({kWorkspace, {ID_EDIT_CUT}, kRunning}), {ID_PAUSE}},
        // Checks are stopped as an execution is; they do not pause.
        RoutingCase{"Checking", Situation::Checking, with({kWorkspace, {ID_EDIT_CUT}, {ID_STOP}}), {}}),
    [](const ::testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel
