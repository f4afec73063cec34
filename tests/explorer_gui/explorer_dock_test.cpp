// SPDX-License-Identifier: GPL-3.0-or-later
// The run explorer in the main window: it opens from the View menu's toggle,
// records a run pass by pass with the run pausing between passes, draws the
// selected term, and compares the strategies.  Set QEL_SCREENSHOTS to a
// folder to keep pictures of the window, and QEL_SCREENSHOT_PROGRAM to a
// compiled program to take pictures of its run as well.

#include "console/cio_view.h"
#include "explorer/pass_chart.h"
#include "explorer/model/step_session.h"
#include "explorer/run_explorer.h"
#include "explorer/step_view.h"
#include "explorer/term_picture.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"
#include "runs/project_build.h"
#include "shell/main_frame.h"
#include "shell/qel_app.h"
#include "support/vrk_builder.h"
#include "test_env.h"
#include "workspace/project.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <set>

namespace {

using qel::explorer::CRunExplorer;

// fromHex skips characters that are not hex digits, so the blanks only group the bytes for
// reading.
const QByteArray kNewWorkspace = QByteArray::fromHex(
    "ffff0000070043 4f624c697374 0300"
    "ffff01000c00 4350726f6a65637446696c65 01000000 07 50726f6a656374 00"
    "0380 04000000 09 4c6962726172696573 00"
    "0380 06000000 0c 4465736372697074696f6e73 00");

// 2 * 3 with Church numerals, through a pair: a few passes and a value.
std::string program() {
    // Reduces to (~s.((s 6) true)), which decodes to (6, true). The tooltip and the comparison
    // table are checked against that value, so a change to the program has to be carried over to
    // them.
    qel::testing::VrkBuilder b;
    b.declare("_2", "(~f.(~x.(f (f x))))")
        .declare("_3", "(~f2.(~x2.(f2 (f2 (f2 x2)))))")
        .declare("_mul", "(~m.(~n.(~f3.(m (n f3)))))")
        .declare("_true", "(~t.(~f4.t))")
        .declare("_pair", "(~a.(~b.(~s.((s a) b))))")
        .program("(($_pair (($_mul $_2) $_3)) $_true)");
    return b.text();
}

// A new workspace and the program beside it; no splash screen at start-up.
bool writeWorkspaceAndProgram(const QString& workspace, const QString& vrk) {
    // Stops at the first file that cannot be opened or is written short. Each QFile closes at the
    // end of its turn in the loop, so both are complete on disk before the application opens them.
    for (auto [path, bytes] :
         {std::pair{workspace, kNewWorkspace}, std::pair{vrk, QByteArray::fromStdString(program())}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    qel::settings::write(qel::settings::ShowSplashScreen, 0);
    return true;
}

// Counts the passes flagged as ended instead of taking the size of the list, so a pass still under
// way is left out.
std::size_t endedPasses(const CRunExplorer* explorer) {
    std::size_t count = 0;
    for (const auto& pass : explorer->shownRecording().passes)
        count += pass.ended ? 1 : 0;
    return count;
}

// Samples every third pixel in both directions, so a 300 by 300 image costs 10,000 lookups. An
// empty widget shows few colours; the callers take a count above a small threshold as proof that
// something was painted.
int distinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

// Does nothing unless QEL_SCREENSHOTS is set. The result of save is not looked at, so pictures do
// not decide whether a test passes.
void keep(QWidget* widget, const char* name) {
    const QByteArray folder = qgetenv("QEL_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace

// Waits in two stages, because the interpreter can be gone before the explorer has the outcome.
// The QTRY macros keep the event loop turning meanwhile, so queued deliveries still arrive.
void waitForTheRecordedEnd(CBuildProject* project, const CRunExplorer* explorer) {
    QTRY_VERIFY_WITH_TIMEOUT(!project->Build().Interpreter(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 5000);
}

// Run to end in the step view: the normal form and the step count of the run.
void stepsEndWhereTheRunEnded(qel::explorer::StepView* steps, const qel::explorer::Recording& run) {
    // Returns before the steps are done, hence the wait on runningToEnd. Steps already taken by
    // hand count towards the total, so the session may be partly advanced when this is called.
    steps->runToEnd();
    QTRY_VERIFY_WITH_TIMEOUT(!steps->runningToEnd(), 10000);
    QVERIFY(steps->session()->normalForm());
    // The cast gives both sides one type, which QCOMPARE requires.
    QCOMPARE(std::int64_t(steps->session()->stepsTaken()), run.passes.back().end.steps);
    // Names are switched off on both sides, so the comparison is of the terms themselves and not
    // of how their parts are labelled.
    qel::explorer::TextOptions unnamed;
    unnamed.useNames = false;
    QCOMPARE(qel::explorer::renderText(steps->session()->current(), unnamed).text,
             qel::explorer::renderText(*run.passes.back().term, unnamed).text);
}

// The slots share one CQelApp and run in the order they are declared, each application run lying
// between InitInstance and ExitInstance. Settings outlast that span, so the slots that change
// LeftmostOutermost or MaxSteps write them again before they finish.
class ExplorerDockTest final : public QObject {
    Q_OBJECT

private slots:
    void opensRecordsStepsDrawsAndCompares() {
        QTemporaryDir folder;
        const QString workspace = folder.filePath(QStringLiteral("ws.qel"));
        const QString vrk = folder.filePath(QStringLiteral("pairs.vrk"));
        QVERIFY(writeWorkspaceAndProgram(workspace, vrk));
        CQelApp* app = CQelApp::instance();
        QVERIFY(app->InitInstance({workspace}));
        // A fixed size, wide enough to leave room beside the 760 pixels given to the explorer
        // below.
        app->MainFrame()->resize(1400, 900);
        auto* explorer = app->MainFrame()->findChild<CRunExplorer*>();
        QVERIFY(explorer);
        QVERIFY(!explorer->isVisible());
        auto* project = dynamic_cast<CBuildProject*>(app->MainFrame()->Workspaces().front());
        QVERIFY(project);
        // This is where the project learns of the program, so it has to come before Execute.
        project->ShowFileInEditor(vrk, kNoTreeItem);

        // Closed, the explorer observes nothing.
        project->Build().Execute();
        QTRY_VERIFY_WITH_TIMEOUT(!project->Build().Interpreter(), 10000);
        // Lets pending events through first, so an empty recording means that nothing was observed
        // and not that it had yet to arrive.
        QApplication::processEvents();
        QVERIFY(explorer->shownRecording().passes.empty());

        explorer->toggleViewAction()->trigger();
        QVERIFY(explorer->isVisible());
        app->MainFrame()->resizeDocks({explorer}, {760}, Qt::Horizontal);

        // One pass, then the run waits as if paused.
        explorer->stepPass();
        // The pause and the recorded pass are awaited separately, since either may become visible
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(project->Build().IsPaused(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(endedPasses(explorer), size_t(1), 5000);
        explorer->stepPass();
        // The count is awaited before the pause this time. IsPaused may still be true from the
        // first stop, and asking it first could succeed before the second pass had run.
        QTRY_COMPARE_WITH_TIMEOUT(endedPasses(explorer), size_t(2), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(project->Build().IsPaused(), 10000);
        explorer->runToEnd();
        QTRY_VERIFY_WITH_TIMEOUT(!project->Build().Interpreter(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 5000);
        const qel::explorer::Recording& rec = explorer->shownRecording();
        QCOMPARE(*rec.outcome, qel::RunOutcome::Finished);
        // Two passes were stepped singly, so a third shows that runToEnd recorded as well.
        QVERIFY(rec.passes.size() >= 3);
        // The list has one top-level row more than there are passes.
        QCOMPARE(explorer->passList()->topLevelItemCount(), int(rec.passes.size()) + 1);

        // The result is selected and drawn; then one reduction's result.
        QApplication::processEvents();
        const QImage tree = explorer->picture()->grab().toImage();
        QVERIFY2(distinctColours(tree) > 12, "the tree picture is drawn");
        QVERIFY(explorer->picture()->drawnNodes() > 5);
        keep(app->MainFrame(), "explorer-window.png");
        keep(explorer, "explorer-result-tree.png");
        explorer->passList()->topLevelItem(1)->setExpanded(true);
        explorer->passList()->setCurrentItem(explorer->passList()->topLevelItem(1)->child(0));
        // Gives the new selection its events before the picture is grabbed.
        QApplication::processEvents();
        keep(explorer, "explorer-reduction.png");
        // selectPass counts from 0, so the last pass is size minus 1.
        explorer->selectPass(int(rec.passes.size()) - 1);
        explorer->picture()->setKind(qel::explorer::PictureKind::Diagram);
        QApplication::processEvents();
        QVERIFY2(distinctColours(explorer->picture()->grab().toImage()) > 6, "the diagram is drawn");
        keep(explorer, "explorer-result-diagram.png");
        const QString svg = folder.filePath(QStringLiteral("term.svg"));
        QVERIFY(explorer->picture()->exportSvg(svg));
        // A floor that tells a drawing from an empty or nearly empty file; the content is not
        // examined.
        QVERIFY(QFileInfo(svg).size() > 500);

        // The console's result line carries the value as its tooltip.
        auto* console = app->MainFrame()->findChild<CIoView*>();
        QVERIFY(console);
        std::string line;
        std::vector<std::string> after;
        // Rows are fixed by what a run prints: the strategy on row 2, "Interpreting..." on row 3,
        // the result on row 4. An extra line before them would shift these checks. The lines that
        // follow are fetched too, as decodedLineTip needs them to learn how the run ended.
        QVERIFY(console->WholeLineAtRow(4, line, &after));
        QCOMPARE(qel::explorer::decodedLineTip(line, after), QStringLiteral("= (6, true)"));
        QVERIFY(console->WholeLineAtRow(3, line, &after));
        QCOMPARE(line, std::string("Interpreting..."));
        QVERIFY(qel::explorer::decodedLineTip(line, after).isEmpty());

        // Both strategies side by side.
        explorer->pages()->setCurrentIndex(1);
        // The spy is attached before the comparison starts, so the signal cannot slip past it.
        QSignalSpy finished(explorer, &CRunExplorer::comparisonFinished);
        explorer->compareStrategies();
        QVERIFY(finished.wait(20000));
        auto* table = explorer->findChild<QTableWidget*>(QStringLiteral("ComparisonTable"));
        QVERIFY(table);
        // Columns are the strategies; row 0 holds the outcome and row 5 the decoded value. The
        // values must agree, because a term has at most one normal form whichever order reaches
        // it.
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("finished"));
        QCOMPARE(table->item(5, 0)->text(), QStringLiteral("(6, true)"));
        QCOMPARE(table->item(5, 1)->text(), QStringLiteral("(6, true)"));
        keep(explorer, "explorer-compare.png");

        // Its place comes back with the other bars.
        app->MainFrame()->SaveBarState();
        app->ExitInstance();
        QVERIFY(app->InitInstance({}));
        auto* reopened = app->MainFrame()->findChild<CRunExplorer*>();
        QVERIFY(reopened);
        // isHidden asks for the widget's own state, so the check does not depend on the main
        // window being shown.
        QVERIFY(!reopened->isHidden());
        // Closes the explorer and saves that, so this slot does not leave an open one behind.
        // Later slots trigger the toggle to open it, and on an open explorer that would close it.
        reopened->toggleViewAction()->trigger();
        app->MainFrame()->SaveBarState();
        app->ExitInstance();
    }

    // A leftmost-outermost run is one pass of beta steps: the explorer shows
    // it in the step view, whose steps end where the run ended.
    void aLeftmostRunIsShownStepByStep() {
        QTemporaryDir folder;
        const QString workspace = folder.filePath(QStringLiteral("ws.qel"));
        const QString vrk = folder.filePath(QStringLiteral("pairs.vrk"));
        QVERIFY(writeWorkspaceAndProgram(workspace, vrk));
        // Written before InitInstance, so the application starts with them. With both set, the run
        // is expected to be leftmost outermost, not plain normal order.
        qel::settings::write(qel::settings::NormalOrder, 1);
        qel::settings::write(qel::settings::LeftmostOutermost, 1);
        CQelApp* app = CQelApp::instance();
        QVERIFY(app->InitInstance({workspace}));
        auto* explorer = app->MainFrame()->findChild<CRunExplorer*>();
        auto* project = dynamic_cast<CBuildProject*>(app->MainFrame()->Workspaces().front());
        QVERIFY(explorer && project);
        project->ShowFileInEditor(vrk, kNoTreeItem);
        // The toggle would close an explorer that is already open, so it is triggered only when
        // needed.
        if (!explorer->isVisible())
            explorer->toggleViewAction()->trigger();

        // Step with nothing recorded runs the program and then takes its step.
        qel::explorer::StepView* steps = explorer->stepView();
        steps->step();
        waitForTheRecordedEnd(project, explorer);
        QCOMPARE(explorer->pages()->currentWidget(), steps);
        QVERIFY(steps->session());
        // Exactly one: the step asked for before there was a recording is taken once the run is
        // in, and not repeated.
        QCOMPARE(steps->session()->stepsTaken(), 1u);
        const qel::explorer::Recording& rec = explorer->shownRecording();
        QCOMPARE(rec.strategy, qel::Strategy::LeftmostOutermost);
        QCOMPARE(*rec.outcome, qel::RunOutcome::Finished);
        // The run itself took the strategy of the settings.
        std::string line;
        QVERIFY(app->MainFrame()->findChild<CIoView*>()->WholeLineAtRow(2, line));
        QCOMPARE(line, std::string("Strategy: leftmost outermost"));

        // The session is already one step in, and the total must still equal that of the run.
        stepsEndWhereTheRunEnded(steps, rec);
        keep(explorer, "explorer-steps.png");
        qel::settings::write(qel::settings::LeftmostOutermost, 0);
        app->ExitInstance();
    }

    // A run broken off by the step limit: its last term has no value, and
    // the badge and the console's tooltip say why.
    void brokenOffResultHasNoValue() {
        QTemporaryDir folder;
        const QString workspace = folder.filePath(QStringLiteral("ws.qel"));
        const QString vrk = folder.filePath(QStringLiteral("pairs.vrk"));
        QVERIFY(writeWorkspaceAndProgram(workspace, vrk));
        // Five steps are too few for this program, so the run is cut off before its normal form.
        qel::settings::writeUnsigned64(qel::settings::MaxSteps, 5);
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({workspace}));
        auto* explorer = app.MainFrame()->findChild<CRunExplorer*>();
        auto* project = dynamic_cast<CBuildProject*>(app.MainFrame()->Workspaces().front());
        project->ShowFileInEditor(vrk, kNoTreeItem);
        explorer->toggleViewAction()->trigger();
        explorer->runToEnd();
        QTRY_VERIFY_WITH_TIMEOUT(!project->Build().Interpreter(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 5000);
        QCOMPARE(*explorer->shownRecording().outcome, qel::RunOutcome::BrokenOff);
        // Goes by the passes that ended, so a pass cut off in the middle is not the one selected.
        explorer->selectPass(int(endedPasses(explorer)) - 1);
        QApplication::processEvents();
        auto* badge = explorer->findChild<QLabel*>(QStringLiteral("DecodedValue"));
        QVERIFY(badge && !badge->isHidden());
        QCOMPARE(badge->text(), QStringLiteral("no value: the run was broken off"));
        keep(explorer, "explorer-broken-off.png");
        auto* console = app.MainFrame()->findChild<CIoView*>();
        std::string line;
        std::vector<std::string> after;
        QVERIFY(console->WholeLineAtRow(4, line, &after));
        QCOMPARE(qel::explorer::decodedLineTip(line, after), QStringLiteral("No value: the run was broken off"));
        // Raises the limit again, as the setting would otherwise break off the runs of later
        // slots.
        qel::settings::writeUnsigned64(qel::settings::MaxSteps, 10000);
        app.ExitInstance();
    }

    // The console's tooltip reads the lines after a result for how its run ended.
    void consoleTipsValueFinishedResultsOnly() {
        // The result line is the same numeral in every case; only the lines after it differ, so
        // they alone decide the tip. A summary without "break" gives the value, one ending in
        // "break" the reason there is none, and debug output or nothing at all gives no tip.
        const std::string one = "(~f.(~x.(f x)))";
        const std::vector<std::pair<std::vector<std::string>, QString>> cases = {
            {{"Retranslating...", "_1", "p.vrk - 2 step(s) - 1 reduction(s) - 1 sec(s)"}, QStringLiteral("= 1")},
            {{"p.vrk - maximum 3 step(s) reached - break"}, QStringLiteral("No value: the run was broken off")},
            {{"Maximum objects reached: 9", "p - 1 - 3 step(s) - 1 sec(s) - break"},
             QStringLiteral("No value: the run was broken off")},
            {{"DEBUG [4]", "combi.:(a b)"}, QString()},  // a provisional result, the run goes on
            {{}, QString()},
        };
        for (const auto& [after, tip] : cases)
            QCOMPARE(qel::explorer::decodedLineTip(one, after), tip);
        // The following lines tell of a finished run, yet a line that is no term still gets no
        // tip.
        QVERIFY(qel::explorer::decodedLineTip("Interpreting...", cases[0].first).isEmpty());
    }

    // Takes pictures and checks little else. It needs both variables, the program and the folder,
    // and is skipped when either is missing.
    void picturesOfAChosenProgram() {
        const QString vrk = QString::fromLocal8Bit(qgetenv("QEL_SCREENSHOT_PROGRAM"));
        if (vrk.isEmpty() || qgetenv("QEL_SCREENSHOTS").isEmpty())
            QSKIP("no program to take pictures of");
        QTemporaryDir folder;
        const QString workspace = folder.filePath(QStringLiteral("ws.qel"));
        QFile file(workspace);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kNewWorkspace);
        file.close();
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({workspace}));
        app.MainFrame()->resize(1500, 950);
        auto* explorer = app.MainFrame()->findChild<CRunExplorer*>();
        auto* project = dynamic_cast<CBuildProject*>(app.MainFrame()->Workspaces().front());
        project->ShowFileInEditor(vrk, kNoTreeItem);
        explorer->toggleViewAction()->trigger();
        explorer->runToEnd();
        // A chosen program may be far larger than the built-in one, hence a minute instead of ten
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!project->Build().Interpreter(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 5000);
        QApplication::processEvents();
        keep(app.MainFrame(), "program-window.png");
        const std::size_t passes = endedPasses(explorer);
        // Integer division picks the middle: of 7 ended passes, index 3 is the fourth, and index
        // 6, used further down, is the last.
        explorer->selectPass(int(passes / 2));
        QApplication::processEvents();
        keep(explorer, "program-middle-tree.png");
        explorer->picture()->setKind(qel::explorer::PictureKind::Diagram);
        QApplication::processEvents();
        keep(explorer, "program-middle-diagram.png");
        explorer->selectPass(int(passes) - 1);
        QApplication::processEvents();
        keep(explorer, "program-result-diagram.png");
        // The exports go through the picture's own writers and not through keep, so the folder is
        // joined to the name here.
        explorer->picture()->exportPng(QString::fromLocal8Bit(qgetenv("QEL_SCREENSHOTS")) +
                                       QStringLiteral("/program-export.png"));
        explorer->picture()->exportSvg(QString::fromLocal8Bit(qgetenv("QEL_SCREENSHOTS")) +
                                       QStringLiteral("/program-export.svg"));
        app.ExitInstance();
    }
};

// The test class is declared in a source file, so its moc output has to be included after it for
// the meta-object code to be compiled.
QEL_SHELL_TEST_MAIN(ExplorerDockTest)
#include "explorer_dock_test.moc"
