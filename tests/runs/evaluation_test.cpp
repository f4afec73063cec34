// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation line: which definitions a typed term sees, its run through
// the workspace's Execute machinery (Pause and Stop act on it, the line is
// disabled meanwhile), answers kept below one another in the console,
// definitions typed in the line and kept with the saved workspace, compile
// errors pointing into the line, and the history kept per workspace.

#include "runs/evaluation.h"
#include "build_test_support.h"
#include "console/cio_view.h"
#include "console/eval_history.h"
#include "core/workspace_file.h"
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
    // The last line names a definition that does not exist, so compiling this text whole would
    // fail. A term can use _local only if the program line is left out of its sources.
    const std::string program = "include \"std.lcl\"\ndefine _local = _2\nprogram _broken\n";
    const std::string library = "define _mine = ~x. x\n";
    struct Row {
        std::string path;
        // No value means that the editor shows no file, which differs from a file with empty text.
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
        // Status 0 means that the term compiled. The transcript is printed on a mismatch, as it
        // names the definition that was not found.
        const vrk::MemoryCompile result =
            vrk::compileTerm(row.term, evaluationSources(row.path, row.text), {}, vrk::standardLibraryDirs());
        EXPECT_EQ(result.status == 0, row.compiles) << row.path << ": " << row.term << "\n" << result.transcript;
    }
}

TEST(EvaluationMessages, ATermErrorStandsUnderTheTermWithACaret) {
    const std::string term = "_succ _nosuch";
    // Compiled with no sources besides the standard library, so _succ is known and _nosuch is the
    // only error.
    const vrk::MemoryCompile result = vrk::compileTerm(term, {}, {}, vrk::standardLibraryDirs());
    // The caret line counts the prompt: two characters for "> ", then six for "_succ ", gives
    // eight blanks before the caret. Columns count from 1 and leave the prompt out, hence column
    // 7, and the length 7 is that of _nosuch.
    const std::string text = evaluationMessages(term, result);
    // Under the line as the console echoes it, "> _succ _nosuch".
    EXPECT_EQ(text.substr(0, text.find("term: ")), "        ^\nterm (1,7): error: unknown definition _nosuch\n");
    const TermErrorPlace place = firstTermError(term, result);
    EXPECT_EQ(place.column, 7);
    EXPECT_EQ(place.length, 7);

    // Several errors: one caret line for all; the first error is the one selected.
    const std::string two = "_nope _nosuch";
    // The carets stand at offsets 2 and 8 of the echoed line, for columns 1 and 7. The place
    // returned is that of _nope, with its length of 5.
    const vrk::MemoryCompile both = vrk::compileTerm(two, {}, {}, vrk::standardLibraryDirs());
    const std::string shown = evaluationMessages(two, both);
    EXPECT_EQ(shown.substr(0, shown.find("term (")), "  ^     ^\n") << shown;
    EXPECT_EQ(firstTermError(two, both).column, 1);
    EXPECT_EQ(firstTermError(two, both).length, 5);
}

// The lines show where the keyword and the name end. A tab may follow define, an opening bracket
// ends the name, and "defined" is another word. "define x = _1" counts as a definition line but
// yields no name, because x lacks the underscore.
TEST(TypedDefinitions, ANameTypedAgainReplacesItsDefinition) {
    struct Row {
        const char* line;
        bool define;
        const char* name;
    };
    for (const Row& row : {Row{"define _sq = ~n. _mul n n", true, "_sq"}, Row{"define\t_f(x)", true, "_f"},
                           Row{"define x = _1", true, ""}, Row{"define", true, ""}, Row{"defined _x", false, ""},
                           Row{"_define _x", false, ""}}) {
        EXPECT_EQ(isDefineLine(row.line), row.define) << row.line;
        // The name is asked for only where the line is a definition; the other rows leave it empty
        // without testing it.
        if (row.define) {
            EXPECT_EQ(definedName(row.line), row.name) << row.line;
        }
    }
    // A replaced definition moves to the end instead of keeping its place, so _b now comes before
    // _a.
    const TypedDefinitions typed = typedDefinitions({"define _a = _1", "define _b = _a", "define _a = _2"});
    EXPECT_EQ(typed, (TypedDefinitions{{"_b", "define _b = _a"}, {"_a", "define _a = _2"}}));
}

TEST(EvalHistory, KeepsTheLastHundredTermsAndWalksThem) {
    EvalHistory history;
    // Of _t0 to _t104 the oldest five drop out, leaving _t5 to _t104. Typing _t50 again only moves
    // it, so the count stays at a hundred and _t5 remains the oldest.
    for (int i = 0; i < 105; ++i)
        history.add("_t" + std::to_string(i));
    history.add("_t50");  // typed again: moves to the end
    history.add("   ");   // blank: not kept
    ASSERT_EQ(history.entries().size(), EvalHistory::kMaxEntries);
    EXPECT_EQ(history.entries().front(), "_t5");
    EXPECT_EQ(history.entries().back(), "_t50");

    // The walk is done on a history read back from its stored form, which shows that the form
    // keeps the order and that a fresh history starts behind its newest entry.
    EvalHistory stored = EvalHistory::fromStored(history.stored());
    EXPECT_EQ(stored.entries(), history.entries());
    // The text passed in is what the line holds at the moment. The first step back keeps it as the
    // draft, and stepping forward past the newest entry returns it; a further step forward stays
    // there.
    EXPECT_EQ(stored.older("draft"), "_t50");
    EXPECT_EQ(stored.older("_t50"), "_t104");
    EXPECT_EQ(stored.newer("_t104"), "_t50");
    EXPECT_EQ(stored.newer("_t50"), "draft");
    EXPECT_EQ(stored.newer("draft"), "draft");

    // With nothing to walk to, both directions give back the text they were given, so the line
    // does not change.
    EvalHistory empty;
    EXPECT_EQ(empty.older("x"), "x");
    EXPECT_EQ(empty.newer("x"), "x");
}

// The samples workspace in a window, with its evaluation line.
class EvalLineWindow : public testing::SamplesWindow {
protected:
    void SetUp() override {
        SamplesWindow::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is asked for
        // here before frame and project are used.
        if (HasFatalFailure())
            return;
        // Limits each run, so a term that does not come to an end cannot hold up a test. The test
        // for Pause and Stop raises the limit again.
        settings::write(settings::MaxSteps, 100000);
        line = frame->findChild<CEvalLine*>(QStringLiteral("EvalLine"));
        ASSERT_NE(line, nullptr);
        line->setFocus();
        ASSERT_NE(project->Console(), nullptr);
    }
    // Sends real key presses, so completion, history and the Return key work as they do for a
    // user. Definitions, commands and compile errors are answered before this returns; a term that
    // runs needs waitForIdle() afterwards.
    void type(const QString& term) {
        line->clear();
        QTest::keyClicks(line, term);
        QTest::keyClick(line, Qt::Key_Return);
    }
    // Both conditions matter: the interpreter must be gone and the line enabled again, since keys
    // sent to a disabled line would be lost.
    bool waitForIdle() {
        return testing::waitFor([this] { return !project->Build().Interpreter() && line->isEnabled(); });
    }
    bool pauseEnabled() { return update(res::ID_PAUSE).enabled; }

    CEvalLine* line = nullptr;
};

TEST_F(EvalLineWindow, ATermRunsWithTheEditorsDefinitionsLikeAnExecution) {
    project->ShowFileInEditor(samplePath("factorial.lcp"), kNoTreeItem);
    // The folder is listed before and after the evaluation, so a source or compiled file left
    // behind by the term would show up as a difference.
    const QStringList before = QDir(samplePath("")).entryList(QDir::Files);
    // Opening a file can move the focus to the editor, so the line takes it back before keys are
    // sent.
    line->setFocus();
    type(QStringLiteral("_fact _2"));
    ASSERT_TRUE(waitForIdle());
    const std::string text = consoleText();
    EXPECT_NE(text.find("> _fact _2\n(~f.(~x.(f (f x))))\n_2\neval.vrk - "), std::string::npos) << text;
    EXPECT_EQ(QDir(samplePath("")).entryList(QDir::Files), before) << "nothing is written beside the sources";
}

// Each answer goes below the ones before: "> TERM", the result, its
// retranslation and the statistics line, without the run's banner.
TEST_F(EvalLineWindow, AnswersStayInTheConsoleOneBelowTheOther) {
    for (const char* term : {"_add _1 _2", "_K _I"}) {
        type(QString::fromLatin1(term));
        // The line is disabled during a run, so the second term can be typed only after the first
        // has ended.
        ASSERT_TRUE(waitForIdle());
    }
    const std::string text = consoleText();
    // The search covers echo, result, retranslation and the start of the statistics as one piece,
    // so nothing may stand between them. The step count and time that may follow are not compared.
    const std::size_t first = text.find("> _add _1 _2\n(~f.(~x.(f (f (f x)))))\n_3\neval.vrk - ");
    const std::size_t second = text.find("> _K _I\n(~b.(~x.x))\n");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    for (const char* gone : {"Lambda Calculus Interpreter Engine", "Strategy:", "Interpreting...", "Retranslating..."})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
    EXPECT_NE(text.find("Init ok...\n> _add"), std::string::npos) << "nothing was cleared:\n" << text;
}

// A define typed in the line serves the terms that follow; a name typed
// again replaces its definition, one that does not compile is not kept.
TEST_F(EvalLineWindow, ADefinitionTypedInTheLineServesTheTermsThatFollow) {
    // The flag is cleared first, so that finding it set afterwards can only come from the
    // definition.
    project->SetModifiedFlag(false);
    type(QStringLiteral("define _sq = ~n. _mul n n"));
    // Read without waiting, because a definition is compiled and kept but starts no run.
    EXPECT_NE(consoleText().find("> define _sq = ~n. _mul n n\ndefined _sq\n"), std::string::npos) << consoleText();
    EXPECT_EQ(project->GetEvalDefinitions(), std::vector<std::string>{"define _sq = ~n. _mul n n"});
    EXPECT_TRUE(project->IsModified());
    type(QStringLiteral("_sq _3"));
    // _sq _3 is _mul _3 _3, so the result is the numeral with nine f, which is retranslated as _9.
    ASSERT_TRUE(waitForIdle());
    EXPECT_NE(consoleText().find("> _sq _3\n(~f.(~x.(f (f (f (f (f (f (f (f (f x)))))))))))\n_9\n"), std::string::npos)
        << consoleText();

    type(QStringLiteral("define _sq = ~n. _add n n"));
    EXPECT_NE(consoleText().find("redefined _sq\n"), std::string::npos);
    type(QStringLiteral("define _bad = _sq _nosuch"));
    // _nosuch starts at column 19 of the typed line; with the two characters of the prompt that
    // makes 20 blanks before the caret. The error is placed in the line as typed, with the define
    // keyword counted.
    EXPECT_NE(consoleText().find("> define _bad = _sq _nosuch\n" + std::string(20, ' ') + "^\n"
                                 "define _bad (1,19): error: unknown definition _nosuch\n"),
              std::string::npos)
        << consoleText();
    EXPECT_EQ(line->selectedText(), QStringLiteral("_nosuch"));
    // The failed line added nothing, and the _sq it refers to is still the second version.
    EXPECT_EQ(project->GetEvalDefinitions(), std::vector<std::string>{"define _sq = ~n. _add n n"});

    type(QStringLiteral(":defs"));
    EXPECT_NE(consoleText().find("> :defs\ndefine _sq = ~n. _add n n\n"
                                 "Terms here also see the definitions of the standard library.\n"),
              std::string::npos)
        << consoleText();
    // After :forget the name is unknown again, as the next term shows with an error at its first
    // column.
    type(QStringLiteral(":forget _sq"));
    EXPECT_TRUE(project->GetEvalDefinitions().empty());
    type(QStringLiteral("_sq _3"));
    EXPECT_NE(consoleText().find("term (1,1): error: unknown definition _sq\n"), std::string::npos) << consoleText();
    // A line that starts with a colon is taken as a command even when no such command exists, and
    // is not compiled as a term.
    type(QStringLiteral(":nothing"));
    EXPECT_NE(consoleText().find("unknown command :nothing (:help lists the commands)\n"), std::string::npos);
}

// Saved, the definitions come back with the workspace; unsaved, they are
// forgotten when it closes.
TEST_F(EvalLineWindow, TypedDefinitionsAreKeptWithTheSavedWorkspace) {
    type(QStringLiteral("define _kept = _1"));
    ASSERT_TRUE(project->DoFileSave());
    const QString path = project->GetPathName();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read from the file and not from the project, so this checks what was really written.
    EXPECT_EQ(workspace::readWorkspace(file.readAll().toStdString()).definitions,
              std::vector<std::string>{"define _kept = _1"});
    type(QStringLiteral("define _lost = _2"));
    // Closing drops _lost, which was typed after the save. The old project pointer must not be
    // used after this line; the next one replaces it.
    frame->CloseAllWorkspaces();
    project = dynamic_cast<CBuildProject*>(frame->OpenWorkspace(path));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetEvalDefinitions(), std::vector<std::string>{"define _kept = _1"});
    // Taking over the stored definitions must not mark the workspace as changed, or it would ask
    // to be saved right after opening.
    EXPECT_FALSE(project->IsModified());
}

TEST_F(EvalLineWindow, PauseAndStopActOnARunFromTheLineWhichIsDisabledMeanwhile) {
    // The term typed next reduces to itself in each step and so has no end. The high limit leaves
    // it running until Stop is called.
    settings::write(settings::MaxSteps, 2'000'000'000);
    type(QStringLiteral("(~x. x x) (~x. x x)"));
    ASSERT_TRUE(testing::waitFor([this] { return project->Build().Interpreter() != nullptr; }));
    auto run = project->Build().Interpreter();
    // A stop before the run has read its settings would be overwritten by them.
    ASSERT_TRUE(testing::waitFor([&] { return run->Interpreter().stepCount() > 1000; }));
    // The line is checked while the run is surely going on, after more than a thousand steps.
    EXPECT_FALSE(line->isEnabled());
    EXPECT_TRUE(pauseEnabled());
    project->Build().Pause();
    EXPECT_TRUE(project->Build().IsPaused());
    // Stop is called on a paused run, which must still end: it may not wait for a resume that
    // never comes.
    project->Build().Stop();
    ASSERT_TRUE(waitForIdle()) << "interpreter " << (project->Build().Interpreter() != nullptr) << " line "
                               << line->isEnabled() << "\n"
                               << consoleText();
    // The statistics line ends with "break" for a run that was stopped, so the stop is told apart
    // from a normal end.
    EXPECT_NE(consoleText().find(" - break\n"), std::string::npos) << consoleText();
    EXPECT_TRUE(line->isEnabled());
}

TEST_F(EvalLineWindow, ACompileErrorPointsIntoTheTypedTerm) {
    project->ShowFileInEditor(samplePath("factorial.lcp"), kNoTreeItem);
    line->setFocus();
    type(QStringLiteral("_fact _nosuch"));
    // A compile error starts no run, so there is no interpreter to wait for and the console can be
    // read at once.
    EXPECT_FALSE(project->Build().Interpreter());
    EXPECT_NE(consoleText().find("> _fact _nosuch\n        ^\nterm (1,7): error: unknown definition _nosuch\n"),
              std::string::npos)
        << consoleText();
    // The wrong name is selected in the line, so typing replaces it.
    EXPECT_EQ(line->selectedText(), QStringLiteral("_nosuch"));
}

TEST_F(EvalLineWindow, TypingAnUnderscoreOffersTheNamesTheTermSees) {
    auto* completer = line->findChild<QCompleter*>();
    ASSERT_NE(completer, nullptr);
    QTest::keyClicks(line, QStringLiteral("_suc"));
    // With no program opened yet, the standard library alone supplies the names, and only _succ
    // begins with _suc.
    EXPECT_EQ(completer->completionCount(), 1) << "the standard library's _succ";
    line->clear();
    project->ShowFileInEditor(samplePath("factorial.lcp"), kNoTreeItem);
    line->setFocus();
    // Completion works on the last word: _fa is matched with _fact, while "_mul " before it stays
    // in the line.
    QTest::keyClicks(line, QStringLiteral("_mul _fa"));
    ASSERT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->currentCompletion(), QStringLiteral("_fact"));
    // The key goes to the popup, because that is where a user's Return arrives while the list is
    // open. It must take the name without also evaluating the line.
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(line->text(), QStringLiteral("_mul _fact"));
    EXPECT_FALSE(project->Build().Interpreter()) << "choosing a name does not evaluate";
}

TEST_F(EvalLineWindow, UpAndDownWalkTheWorkspacesHistory) {
    // Each term is waited for, as the next could not be typed into a disabled line.
    for (const char* term : {"_I", "_K _I", "_S"})
        type(QString::fromLatin1(term)), waitForIdle();
    // The history is stored under the key of the workspace, one term to a line with the oldest
    // first, so another workspace has its own.
    const std::string section = std::string(settings::kProjects) + project->GetWorkspaceKey().toStdString();
    EXPECT_EQ(settings::readString(section, "EvalHistory", ""), "_I\n_K _I\n_S");
    // The half-typed text must survive the walk: Up gives _S and then _K _I, Down gives _S again
    // and then the draft _dra.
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
