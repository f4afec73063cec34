// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation line: which definitions a typed term sees, its run through
// the workspace's Execute machinery (Pause and Stop act on it, the line is
// disabled meanwhile), compile errors pointing into the line, and the
// history kept per workspace.

#include "runs/evaluation.h"
#include "build_test_support.h"
#include "console/cio_view.h"
#include "console/eval_history.h"
#include "editor/eval_line.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "runs/interpreter_run.h"
#include "runs/project_build.h"
#include "runs/run_registry.h"
#include "samples_window.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QTest>

namespace qel {
namespace {

// What the term sees, by what the editor shows.
TEST(EvaluationSources, TheEditorsFileDecidesWhichDefinitionsATermSees) {
    const std::string program = "include \"std.lcl\"\ndefine _local = _2\nprogram _broken\n";
    const std::string library = "define _mine = ~x. x\n";
    struct Row {
        std::string path;
        std::optional<std::string> text;
        std::string term;
        bool compiles;
    };
    const std::vector<Row> rows = {
        {"/w/prog.lcp", program, "_add _local _1", true},  // defines and includes, not its (broken) program
        {"/w/prog.lcp", program, "_broken", false},
        {"/w/lib.lcl", library, "_mine _mine", true},   // a library's defines
        {"/w/lib.lcl", library, "_add _1 _1", false},   // and nothing it does not include
        {"/w/notes.txt", library, "_add _1 _1", true},  // the standard library
        {"/w/notes.txt", library, "_mine", false},
        {"/w/a.lcl.d/notes.txt", library, "_mine", false},  // only the file name tells its kind
        {"/w/a.lcp.d/notes.txt", library, "_add _1 _1", true},
        {"/w/prog.vrk", program, "_add _1 _1", true},
        {"", std::nullopt, "_add _1 _1", true},  // no file at all
    };
    for (const Row& row : rows) {
        const vrk::MemoryCompile result =
            vrk::compileTerm(row.term, evaluationSources(row.path, row.text), {}, vrk::standardLibraryDirs());
        EXPECT_EQ(result.status == 0, row.compiles) << row.path << ": " << row.term << "\n" << result.transcript;
    }
}

TEST(EvaluationMessages, ATermErrorStandsUnderTheTermWithACaret) {
    const std::string term = "_succ _nosuch";
    const vrk::MemoryCompile result = vrk::compileTerm(term, {}, {}, vrk::standardLibraryDirs());
    const std::string text = evaluationMessages(term, result);
    EXPECT_EQ(text.substr(0, text.find("term: ")),
              "_succ _nosuch\n      ^\nterm (1,7): error: unknown definition _nosuch\n");
    const TermErrorPlace place = firstTermError(term, result);
    EXPECT_EQ(place.column, 7);
    EXPECT_EQ(place.length, 7);

    // Several errors: one caret line for all; the first error is the one selected.
    const std::string two = "_nope _nosuch";
    const vrk::MemoryCompile both = vrk::compileTerm(two, {}, {}, vrk::standardLibraryDirs());
    const std::string shown = evaluationMessages(two, both);
    EXPECT_EQ(shown.substr(0, shown.find("term (")), two + "\n^     ^\n") << shown;
    EXPECT_EQ(firstTermError(two, both).column, 1);
    EXPECT_EQ(firstTermError(two, both).length, 5);
}

TEST(EvalHistory, KeepsTheLastHundredTermsAndWalksThem) {
    EvalHistory history;
    for (int i = 0; i < 105; ++i)
        history.add("_t" + std::to_string(i));
    history.add("_t50");  // typed again: moves to the end
    history.add("   ");   // blank: not kept
    ASSERT_EQ(history.entries().size(), EvalHistory::kMaxEntries);
    EXPECT_EQ(history.entries().front(), "_t5");
    EXPECT_EQ(history.entries().back(), "_t50");

    EvalHistory stored = EvalHistory::fromStored(history.stored());
    EXPECT_EQ(stored.entries(), history.entries());
    EXPECT_EQ(stored.older("draft"), "_t50");
    EXPECT_EQ(stored.older("_t50"), "_t104");
    EXPECT_EQ(stored.newer("_t104"), "_t50");
    EXPECT_EQ(stored.newer("_t50"), "draft");
    EXPECT_EQ(stored.newer("draft"), "draft");

    EvalHistory empty;
    EXPECT_EQ(empty.older("x"), "x");
    EXPECT_EQ(empty.newer("x"), "x");
}

// The samples workspace in a window, with its evaluation line.
class EvalLineWindow : public testing::SamplesWindow {
protected:
    void SetUp() override {
        SamplesWindow::SetUp();
        if (HasFatalFailure())
            return;
        settings::write(settings::MaxSteps, 100000);
        line = frame->findChild<CEvalLine*>(QStringLiteral("EvalLine"));
        ASSERT_NE(line, nullptr);
        line->setFocus();
        ASSERT_NE(project->Console(), nullptr);
    }
    void type(const QString& term) {
        line->clear();
        QTest::keyClicks(line, term);
        QTest::keyClick(line, Qt::Key_Return);
    }
    bool waitForIdle() {
        return testing::waitFor([this] { return !project->Build().Interpreter() && line->isEnabled(); });
    }
    bool pauseEnabled() { return update(res::ID_PAUSE).enabled; }

    CEvalLine* line = nullptr;
};

TEST_F(EvalLineWindow, ATermRunsWithTheEditorsDefinitionsLikeAnExecution) {
    project->ShowFileInEditor(samplePath("factorial.lcp"), kNoTreeItem);
    const QStringList before = QDir(samplePath("")).entryList(QDir::Files);
    line->setFocus();
    type(QStringLiteral("_fact _2"));
    ASSERT_TRUE(waitForIdle());
    const std::string text = consoleText();
    EXPECT_NE(text.find(
                  "Strategy: normal order\nInterpreting...\n(~f.(~x.(f (f x))))\nRetranslating...\n_2\neval.vrk - "),
              std::string::npos)
        << text;
    EXPECT_EQ(QDir(samplePath("")).entryList(QDir::Files), before) << "nothing is written beside the sources";
}

TEST_F(EvalLineWindow, PauseAndStopActOnARunFromTheLineWhichIsDisabledMeanwhile) {
    settings::write(settings::MaxSteps, 2'000'000'000);
    type(QStringLiteral("(~x. x x) (~x. x x)"));
    ASSERT_TRUE(testing::waitFor([this] { return project->Build().Interpreter() != nullptr; }));
    auto run = project->Build().Interpreter();
    // A stop before the run has read its settings would be overwritten by them.
    ASSERT_TRUE(testing::waitFor([&] { return run->Interpreter().stepCount() > 1000; }));
    EXPECT_FALSE(line->isEnabled());
    EXPECT_TRUE(pauseEnabled());
    project->Build().Pause();
    EXPECT_TRUE(project->Build().IsPaused());
    project->Build().Stop();
    ASSERT_TRUE(waitForIdle()) << "interpreter " << (project->Build().Interpreter() != nullptr) << " line "
                               << line->isEnabled() << "\n"
                               << consoleText();
    EXPECT_NE(consoleText().find(" - break\n"), std::string::npos) << consoleText();
    EXPECT_TRUE(line->isEnabled());
}

TEST_F(EvalLineWindow, ACompileErrorPointsIntoTheTypedTerm) {
    project->ShowFileInEditor(samplePath("factorial.lcp"), kNoTreeItem);
    line->setFocus();
    type(QStringLiteral("_fact _nosuch"));
    EXPECT_FALSE(project->Build().Interpreter());
    EXPECT_NE(consoleText().find("_fact _nosuch\n      ^\nterm (1,7): error: unknown definition _nosuch\n"),
              std::string::npos)
        << consoleText();
    EXPECT_EQ(line->selectedText(), QStringLiteral("_nosuch"));
}

TEST_F(EvalLineWindow, TypingAnUnderscoreOffersTheNamesTheTermSees) {
    auto* completer = line->findChild<QCompleter*>();
    ASSERT_NE(completer, nullptr);
    QTest::keyClicks(line, QStringLiteral("_suc"));
    EXPECT_EQ(completer->completionCount(), 1) << "the standard library's _succ";
    line->clear();
    project->ShowFileInEditor(samplePath("factorial.lcp"), kNoTreeItem);
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("_mul _fa"));
    ASSERT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->currentCompletion(), QStringLiteral("_fact"));
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(line->text(), QStringLiteral("_mul _fact"));
    EXPECT_FALSE(project->Build().Interpreter()) << "choosing a name does not evaluate";
}

TEST_F(EvalLineWindow, UpAndDownWalkTheWorkspacesHistory) {
    for (const char* term : {"_I", "_K _I", "_S"})
        type(QString::fromLatin1(term)), waitForIdle();
    const std::string section = std::string(settings::kProjects) + project->GetWorkspaceKey().toStdString();
    EXPECT_EQ(settings::readString(section, "EvalHistory", ""), "_I\n_K _I\n_S");
    line->setText(QStringLiteral("_dra"));
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), QStringLiteral("_S"));
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), QStringLiteral("_K _I"));
    QTest::keyClick(line, Qt::Key_Down);
    QTest::keyClick(line, Qt::Key_Down);
    EXPECT_EQ(line->text(), QStringLiteral("_dra"));
}

}  // namespace
}  // namespace qel
