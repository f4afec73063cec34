// SPDX-License-Identifier: GPL-3.0-or-later
// The Build menu's Check in a workspace window, off screen: the console shows
// the lines qel --check prints for the same test file, a double-click on a
// check's line opens the check in the editor, a failed check opens in the
// run explorer with both sides, Stop ends the checks, and Check has a key of
// its own.

#include "build_test_support.h"
#include "console/cio_view.h"
#include "editor/input_window.h"
#include "explorer/check_comparison.h"
#include "explorer/model/decoder.h"
#include "explorer/run_explorer.h"
#include "resources/menus.h"
#include "resources/resource_ids.h"
#include "runs/check_session.h"
#include "runs/project_build.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <map>

namespace qel {
namespace {

using res::ID_CHECK;
using res::ID_STOP;

// Empty parts are dropped, so the newline that ends the output adds no extra entry and the size is
// the number of printed lines.
QStringList linesOf(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// Each test gets its own folder, main window and workspace. The helpers act through the window's
// own actions and events and read results back from its console and explorer.
class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Written before the window exists, so a limit left by another test cannot decide these
        // checks; endRuns puts the same value back.
        settings::write(settings::MaxSteps, 10000);
        frame = std::make_unique<CMainFrame>();
        explorer = explorer::installRunExplorer(frame.get(), {}, nullptr);
        frame->show();
        // The cast gives null for any other kind of workspace. The assertion then skips the test
        // body, but TearDown still runs, and endRuns accepts a null project.
        project = dynamic_cast<CBuildProject*>(frame->NewWorkspace());
        ASSERT_NE(project, nullptr);
        explorer->followWorkspace(project);
        project->OnViewActivated(ViewKind::Console);
    }
    void TearDown() override {
        // Runs have to end while the project still exists, since endRuns stops them through it;
        // only then are the workspaces closed and the window destroyed.
        testing::endRuns(project);
        frame->CloseAllWorkspaces();
        frame.reset();
    }

    // `name` may hold a subfolder, as in "p/prog.lcp". It is made first because opening a file for
    // writing creates no folders.
    QString write(const std::string& name, const std::string& text) const {
        QDir(folder.path()).mkpath(QFileInfo(folder.filePath(QString::fromStdString(name))).path());
        return QString::fromStdString(testing::writeFile(folder, name, text));
    }
    CChildFrame* window() const { return frame->activeMdiChild(); }
    // Check on the file in the editor, to its end.
    void check(const QString& editorFile) {
        project->ShowFileInEditor(editorFile, kNoTreeItem);
        // Checks() is null before a run as well as after it, so only a report that differs from
        // this earlier one shows that the new run has finished.
        const auto before = project->Build().LastCheckReport();
        frame->Action(ID_CHECK)->trigger();
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(testing::waitFor([&] {
            return !project->Build().Checks() && project->Build().LastCheckReport() != before &&
                   project->GetRunState() == WorkspaceRunState{};
        }));
    }
    // The console's lines, wrapped ones joined.
    QStringList console() const {
        // The text is copied out inside the callback, so the rows can be split after WithText has
        // returned.
        const std::string text =
            window()->ConsoleView()->Channel()->WithText([](ConsoleText& t) { return std::string(t.Bytes()); });
        // Starts with one empty line to append to. A row exactly kWrapColumn long leaves that line
        // open, so the next row joins it; a row of any other length closes it.
        QStringList lines{QString()};
        for (const QString& row : QString::fromStdString(text).split(QLatin1Char('\0'))) {
            lines.back() += row;
            if (row.size() != ConsoleText::kWrapColumn)
                lines << QString();
        }
        // Drops the empty line left open at the end, and blank lines too, which makes the list
        // comparable with what linesOf returns.
        lines.removeAll(QString());
        return lines;
    }
    // Runs the real command-line program and reads its standard output only, so what it writes to
    // standard error does not appear in the result.
    QStringList qelCheck(const QString& testFile) const {
        QProcess qel;
        qel.start(QStringLiteral(QEL_BINARY), {QStringLiteral("--check"), testFile});
        EXPECT_TRUE(qel.waitForFinished(60000));
        return linesOf(QString::fromUtf8(qel.readAllStandardOutput()));
    }
    // The index in console() serves as the row on screen, which holds only while no line above the
    // wanted one is wrapped or blank.
    void doubleClickLine(const QString& line) {
        CIoView* view = window()->ConsoleView();
        // The click position below is reckoned from the first row, so the view is sent Home before
        // it.
        QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
        QApplication::sendEvent(view, &home);
        const int row = static_cast<int>(console().indexOf(line));
        ASSERT_GE(row, 0) << line.toStdString();
        // Aims at the middle of the row: with a line height of 16, row 3 lies 48 + 8 = 56 below
        // the top margin.
        const QPointF at(40, CIoView::kTopMargin + row * view->LineHeight() + view->LineHeight() / 2.0);
        QMouseEvent click(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &click);
    }

    // Declared before the window, so it is destroyed after it and the files outlast whatever has
    // them open.
    QTemporaryDir folder;
    std::unique_ptr<CMainFrame> frame;
    explorer::CRunExplorer* explorer = nullptr;
    CBuildProject* project = nullptr;
};

// Tells three cases apart: empty when the picture holds no term, "?" when the term is no value,
// otherwise the value's text.
std::string decoded(const explorer::TermPicture* picture) {
    return picture->term() ? explorer::decode(*picture->term()).value_or("?") : "";
}

TEST_F(CheckCommand, ListsWhatQelCheckPrintsAndOpensAFailureSideBySide) {
    const QString tests = write("arith.lct",
                                "include \"std.lcl\"\n"
                                "check _add _2 _3 == 5\n"
                                "check _mul _2 _3 == 5\n"
                                "check _pred _0 = _1\n"
                                "check (~x. x x) (~x. x x) diverges\n");
    project->ShowFileInEditor(tests, kNoTreeItem);
    EXPECT_EQ(project->Build().Menu().checkText, QStringLiteral("Chec&k arith.lct\tF8"));
    check(tests);

    QStringList expected = qelCheck(tests);
    ASSERT_EQ(expected.size(), 5);
    EXPECT_EQ(expected.back(), QStringLiteral("2 passed, 2 failed"));
    expected.prepend(tests + QLatin1Char(':'));
    EXPECT_EQ(console(), expected);

    // The first failure is shown, the value it should have beside the one it has.
    EXPECT_TRUE(explorer->isVisible());
    EXPECT_EQ(explorer->pages()->currentWidget(), explorer->checks());
    const explorer::CheckComparison* shown = explorer->checks();
    ASSERT_NE(shown->shownCheck(), nullptr);
    EXPECT_EQ(shown->shownCheck()->pos.line, 3);
    EXPECT_EQ(decoded(shown->expectedPicture()), "5");
    EXPECT_EQ(decoded(shown->gotPicture()), "6");

    // A double-click on the other failure opens it in the editor and the explorer.
    doubleClickLine(expected[3]);
    EXPECT_EQ(project->GetEditorView()->GetFilePath(), tests);
    EXPECT_EQ(window()->EditorView()->CaretLine(), 4);
    ASSERT_NE(shown->shownCheck(), nullptr);
    EXPECT_EQ(shown->shownCheck()->pos.line, 4);
    EXPECT_EQ(decoded(shown->expectedPicture()), "1");
    EXPECT_EQ(decoded(shown->gotPicture()), "0");
}

// Without a test file in the editor, Check takes those beside the editor's
// program, each under its heading; one that does not compile says so.
TEST_F(CheckCommand, TakesTheTestFilesBesideTheProgram) {
    const QString program = write("p/prog.lcp", "program ~x. x\n");
    const QString good = write("p/a.lct", "check (~x. x) = (~y. y)\n");
    const QString broken = write("p/b.lct", "check _nosuch diverges\n");
    write("p/c.lct.txt", "no test file\n");
    check(program);
    const QStringList lines = console();
    // Two lines for the good file, three for the broken one and the total. The size is asserted
    // first because the lines are then read by index.
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[3], '\'' + broken + QStringLiteral("' (1,7): error: unknown definition _nosuch"));
    EXPECT_EQ(lines[0], good + ':');
    EXPECT_EQ(lines[1], QStringLiteral("PASS line 1: (~x. x) = (~y. y) (0 steps)"));
    EXPECT_EQ(lines[2], broken + ':');
    EXPECT_EQ(lines[4], broken + QStringLiteral(": does not compile; no check was run"));
    // The file that does not compile counts neither as passed nor as failed.
    EXPECT_EQ(lines[5], QStringLiteral("1 passed, 0 failed"));
    EXPECT_FALSE(explorer->isVisible());  // nothing failed

    // A folder of its own, so the test files beside the first program are not found for this one.
    const QString lonely = write("q/alone.lcp", "program ~x. x\n");
    project->ShowFileInEditor(lonely, kNoTreeItem);
    frame->Action(ID_CHECK)->trigger();
    EXPECT_EQ(project->Build().Checks(), nullptr);
    EXPECT_EQ(console(), QStringList{QStringLiteral("No test file (.lct) in %1: open one in the editor, or put one "
                                                    "beside the program.")
                                         .arg(QFileInfo(lonely).absolutePath())});
}

TEST_F(CheckCommand, StopEndsTheChecks) {
    // The second check would pass at once if it were reached, so "0 passed" below shows that the
    // stop also kept it from running.
    const QString tests = write("endless.lct", std::string(testing::kEndlessCheck) + "check (~x. x) = (~y. y)\n");
    project->ShowFileInEditor(tests, kNoTreeItem);
    frame->Action(ID_CHECK)->trigger();
    // The helper check() waits for the end, which never comes here; Stop becoming enabled is the
    // sign that the run has begun.
    ASSERT_TRUE(testing::waitFor([this] { return frame->Action(ID_STOP)->isEnabled(); }));
    EXPECT_FALSE(frame->Action(ID_CHECK)->isEnabled());
    EXPECT_TRUE(project->GetRunState().executing);
    frame->Action(ID_STOP)->trigger();
    ASSERT_TRUE(testing::waitFor([this] { return project->GetRunState() == WorkspaceRunState{}; }));
    EXPECT_EQ(console().join('\n').toStdString(),
              (tests + ":\nStopped at line 1: the checks from there on were not run\n0 passed, 0 failed")
                  .toStdString());
    EXPECT_TRUE(frame->Action(ID_CHECK)->isEnabled());
}

// Check's key is F8, and no key of the table nor of the window's actions
// stands for two commands.
TEST_F(CheckCommand, ItsKeyClashesWithNoOther) {
    EXPECT_EQ(frame->Action(ID_CHECK)->shortcut(), QKeySequence(Qt::Key_F8));
    std::map<QKeySequence, int> table;
    for (const res::Accelerator& key : res::accelerators()) {
        const QKeySequence sequence(QString::fromLatin1(key.key), QKeySequence::PortableText);
        // A key text that Qt cannot read gives an empty sequence, which would stand for no key at
        // all.
        ASSERT_FALSE(sequence.isEmpty()) << key.key;
        // emplace keeps an entry that is already there, so `at` names the earlier command. The
        // same key listed twice for one command is accepted.
        const auto [at, added] = table.emplace(sequence, key.id);
        EXPECT_TRUE(added || at->second == key.id) << key.key << " stands for " << at->second << " and " << key.id;
    }
    std::map<QKeySequence, const QAction*> actions;
    // The search goes through all descendants of the window, so the open workspace's actions count
    // if they are parented there. Actions are told apart by address, not by text.
    for (const QAction* action : frame->findChildren<QAction*>())
        for (const QKeySequence& sequence : action->shortcuts()) {
            const auto [at, added] = actions.emplace(sequence, action);
            EXPECT_TRUE(added || at->second == action)
                << sequence.toString().toStdString() << ": " << at->second->text().toStdString() << " and "
                << action->text().toStdString();
        }
}

}  // namespace
}  // namespace qel
