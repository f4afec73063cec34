// SPDX-License-Identifier: GPL-3.0-or-later
// The run explorer in the main window: it opens from the View menu's toggle,
// records a run pass by pass with the run pausing between passes, draws the
// selected term, and compares the strategies.  Set QEL_SCREENSHOTS to a
// folder to keep pictures of the window, and QEL_SCREENSHOT_PROGRAM to a
// compiled program to take pictures of its run as well.

#include "console/cio_view.h"
#include "explorer/compare_page.h"
#include "explorer/explorer_support.h"
#include "explorer/model/step_session.h"
#include "explorer/pass_chart.h"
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
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <set>

namespace {

using qel::explorer::CRunExplorer;

const QByteArray kNewWorkspace = QByteArray::fromHex(
    "ffff0000070043 4f624c697374 0300"
    "ffff01000c00 4350726f6a65637446696c65 01000000 07 50726f6a656374 00"
    "0380 04000000 09 4c6962726172696573 00"
    "0380 06000000 0c 4465736372697074696f6e73 00");

// 2 * 3 with Church numerals, through a pair: a few passes and a value.
std::string program() {
    qel::testing::VrkBuilder b;
    b.declare("_2", "(~f.(~x.(f (f x))))")
        .declare("_3", "(~f2.(~x2.(f2 (f2 (f2 x2)))))")
        .declare("_mul", "(~m.(~n.(~f3.(m (n f3)))))")
        .declare("_true", "(~t.(~f4.t))")
        .declare("_pair", "(~a.(~b.(~s.((s a) b))))")
        .program("(($_pair (($_mul $_2) $_3)) $_true)");
    return b.text();
}

// 9 * (9 * 9): about 33,000 steps in normal order, far fewer in the others.
std::string longProgram() {
    qel::testing::VrkBuilder b;
    b.declare("_9", "(~f.(~x.(f (f (f (f (f (f (f (f (f x)))))))))))")
        .declare("_mul", "(~m.(~n.(~f3.(m (n f3)))))")
        .program("(($_mul $_9) (($_mul $_9) $_9))");
    return b.text();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The workspace in `folder` open in the window, its first document.
CBuildProject* openWorkspace(const QTemporaryDir& folder) {
    const QString workspace = folder.filePath(QStringLiteral("ws.qel"));
    if (!writeFile(workspace, kNewWorkspace))
        return nullptr;
    qel::settings::write(qel::settings::ShowSplashScreen, 0);
    CQelApp* app = CQelApp::instance();
    if (!app->InitInstance({workspace}) || app->MainFrame()->Workspaces().isEmpty())
        return nullptr;
    return dynamic_cast<CBuildProject*>(app->MainFrame()->Workspaces().front());
}

// The number a cell shows ("33,408").
qlonglong count(const QTableWidgetItem* item) { return item ? QString(item->text()).remove(',').toLongLong() : -1; }

struct Opened {
    CBuildProject* project = nullptr;
    CMainFrame* frame = nullptr;
    CRunExplorer* explorer = nullptr;
};

// A workspace in `folder` open in the window (of `size` when given) with the
// compiled `vrk` in its editor and the explorer shown; all null on failure.
Opened openWithExplorer(const QTemporaryDir& folder, const std::string& vrk, QSize size = {}) {
    const QString path = folder.filePath(QStringLiteral("prog.vrk"));
    if (!writeFile(path, QByteArray::fromStdString(vrk)))
        return {};
    CBuildProject* project = openWorkspace(folder);
    if (!project)
        return {};
    CMainFrame* frame = CQelApp::instance()->MainFrame();
    if (size.isValid()) {
        frame->showNormal();
        frame->resize(size);
    }
    auto* explorer = frame->findChild<CRunExplorer*>();
    if (explorer->isHidden())
        explorer->toggleViewAction()->trigger();
    if (!QTest::qWaitForWindowExposed(frame))
        return {};
    project->ShowFileInEditor(path, kNoTreeItem);
    return {project, frame, explorer};
}

// Hides the explorer again, keeps that for the next start, and ends the program.
void closeExplorer(CRunExplorer* explorer) {
    explorer->toggleViewAction()->trigger();
    CQelApp::instance()->MainFrame()->SaveBarState();
    CQelApp::instance()->ExitInstance();
}

// Shows the explorer, whatever an earlier test left of its state.
void showExplorer(CRunExplorer* explorer) {
    if (explorer->isHidden())
        explorer->toggleViewAction()->trigger();
}

// A new workspace and the program beside it; no splash screen at start-up.
bool writeWorkspaceAndProgram(const QString& workspace, const QString& vrk) {
    for (auto [path, bytes] :
         {std::pair{workspace, kNewWorkspace}, std::pair{vrk, QByteArray::fromStdString(program())}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    qel::settings::write(qel::settings::ShowSplashScreen, 0);
    return true;
}

std::size_t endedPasses(const CRunExplorer* explorer) {
    std::size_t count = 0;
    for (const auto& pass : explorer->shownRecording().passes)
        count += pass.ended ? 1 : 0;
    return count;
}

int distinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

void keep(QWidget* widget, const char* name) {
    const QByteArray folder = qgetenv("QEL_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace

void waitForTheRecordedEnd(CBuildProject* project, const CRunExplorer* explorer) {
    QTRY_VERIFY_WITH_TIMEOUT(!project->Build().Interpreter(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 5000);
}

// Run to end in the step view: the normal form and the step count of the run.
void stepsEndWhereTheRunEnded(qel::explorer::StepView* steps, const qel::explorer::Recording& run) {
    steps->runToEnd();
    QTRY_VERIFY_WITH_TIMEOUT(!steps->runningToEnd(), 10000);
    QVERIFY(steps->session()->normalForm());
    QCOMPARE(std::int64_t(steps->session()->stepsTaken()), run.passes.back().end.steps);
    qel::explorer::TextOptions unnamed;
    unnamed.useNames = false;
    QCOMPARE(qel::explorer::renderText(steps->session()->current(), unnamed).text,
             qel::explorer::renderText(*run.passes.back().term, unnamed).text);
}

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
        app->MainFrame()->resize(1400, 900);
        auto* explorer = app->MainFrame()->findChild<CRunExplorer*>();
        QVERIFY(explorer);
        QVERIFY(!explorer->isVisible());
        auto* project = dynamic_cast<CBuildProject*>(app->MainFrame()->Workspaces().front());
        QVERIFY(project);
        project->ShowFileInEditor(vrk, kNoTreeItem);

        // Closed, the explorer observes nothing.
        project->Build().Execute();
        QTRY_VERIFY_WITH_TIMEOUT(!project->Build().Interpreter(), 10000);
        QApplication::processEvents();
        QVERIFY(explorer->shownRecording().passes.empty());

        explorer->toggleViewAction()->trigger();
        QVERIFY(explorer->isVisible());
        app->MainFrame()->resizeDocks({explorer}, {760}, Qt::Horizontal);

        // One pass, then the run waits as if paused.
        explorer->stepPass();
        QTRY_VERIFY_WITH_TIMEOUT(project->Build().IsPaused(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(endedPasses(explorer), size_t(1), 5000);
        explorer->stepPass();
        QTRY_COMPARE_WITH_TIMEOUT(endedPasses(explorer), size_t(2), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(project->Build().IsPaused(), 10000);
        explorer->runToEnd();
        QTRY_VERIFY_WITH_TIMEOUT(!project->Build().Interpreter(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 5000);
        const qel::explorer::Recording& rec = explorer->shownRecording();
        QCOMPARE(*rec.outcome, qel::RunOutcome::Finished);
        QVERIFY(rec.passes.size() >= 3);
        QCOMPARE(explorer->passList()->topLevelItemCount(), int(rec.passes.size()) + 1);

        // The result is selected and drawn; then one reduction's result.
        QApplication::processEvents();
        const QImage tree = explorer->picture()->grab().toImage();
        QVERIFY2(distinctColours(tree) > 12, "the tree picture is drawn");
        QVERIFY(explorer->picture()->drawnNodes() > 5);
        QVERIFY(!explorer->picture()->accessibleName().isEmpty());
        QVERIFY(!explorer->findChild<qel::explorer::PassChart*>()->accessibleName().isEmpty());
        keep(app->MainFrame(), "explorer-window.png");
        keep(explorer, "explorer-result-tree.png");
        explorer->passList()->topLevelItem(1)->setExpanded(true);
        explorer->passList()->setCurrentItem(explorer->passList()->topLevelItem(1)->child(0));
        QApplication::processEvents();
        keep(explorer, "explorer-reduction.png");
        explorer->selectPass(int(rec.passes.size()) - 1);
        explorer->picture()->setKind(qel::explorer::PictureKind::Diagram);
        QApplication::processEvents();
        QVERIFY2(distinctColours(explorer->picture()->grab().toImage()) > 6, "the diagram is drawn");
        keep(explorer, "explorer-result-diagram.png");
        const QString svg = folder.filePath(QStringLiteral("term.svg"));
        QVERIFY(explorer->picture()->exportSvg(svg));
        QVERIFY(QFileInfo(svg).size() > 500);

        // The console's result line carries the value as its tooltip.
        auto* console = app->MainFrame()->findChild<CIoView*>();
        QVERIFY(console);
        std::string line;
        std::vector<std::string> after;
        QVERIFY(console->WholeLineAtRow(4, line, &after));
        QCOMPARE(qel::explorer::decodedLineTip(line, after), QStringLiteral("= (6, true)"));
        QVERIFY(console->WholeLineAtRow(3, line, &after));
        QCOMPARE(line, std::string("Interpreting..."));
        QVERIFY(qel::explorer::decodedLineTip(line, after).isEmpty());

        // The three strategies side by side.
        explorer->pages()->setCurrentIndex(1);
        QSignalSpy finished(explorer, &CRunExplorer::comparisonFinished);
        explorer->compareStrategies();
        QVERIFY(finished.wait(20000));
        auto* table = explorer->findChild<QTableWidget*>(QStringLiteral("ComparisonTable"));
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Leftmost outermost"));
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(table->item(0, column)->text(), QStringLiteral("finished"));
            QCOMPARE(table->item(5, column)->text(), QStringLiteral("(6, true)"));
        }
        keep(explorer, "explorer-compare.png");

        // Its place comes back with the other bars.
        app->MainFrame()->SaveBarState();
        app->ExitInstance();
        QVERIFY(app->InitInstance({}));
        auto* reopened = app->MainFrame()->findChild<CRunExplorer*>();
        QVERIFY(reopened);
        QVERIFY(!reopened->isHidden());
        reopened->toggleViewAction()->trigger();
        app->MainFrame()->SaveBarState();
        app->ExitInstance();
    }

    // Compare runs with the settings an execution would have, and its table
    // empties when another program or another workspace becomes current.
    void compareUsesTheRunSettingsAndBelongsToItsProgram() {
        QTemporaryDir folder;
        const QString longer = folder.filePath(QStringLiteral("long.vrk"));
        const QString pairs = folder.filePath(QStringLiteral("pairs.vrk"));
        QVERIFY(writeFile(longer, QByteArray::fromStdString(longProgram())));
        QVERIFY(writeFile(pairs, QByteArray::fromStdString(program())));
        CBuildProject* project = openWorkspace(folder);
        QVERIFY(project);
        CQelApp* app = CQelApp::instance();
        auto* explorer = app->MainFrame()->findChild<CRunExplorer*>();
        showExplorer(explorer);
        QTableWidget* table = explorer->comparePage()->table();
        auto compare = [&] {
            QSignalSpy finished(explorer, &CRunExplorer::comparisonFinished);
            explorer->compareStrategies();
            return finished.wait(30000);
        };

        project->ShowFileInEditor(longer, kNoTreeItem);
        const struct {
            std::uint64_t steps;
            const char* outcome;
        } limits[] = {{999'999'999'999, "finished"}, {10'000, "broken off at a limit"}};
        for (const auto& limit : limits) {
            qel::settings::writeUnsigned64(qel::settings::MaxSteps, limit.steps);
            QVERIFY(compare());
            QCOMPARE(table->item(0, 0)->text(), QString::fromLatin1(limit.outcome));
        }
        qel::settings::writeUnsigned64(qel::settings::MaxSteps, 999'999'999'999);
        QVERIFY(compare());
        QVERIFY2(count(table->item(1, 0)) > 30'000, qPrintable(table->item(1, 0)->text()));
        QCOMPARE(table->item(5, 0)->text(), QStringLiteral("729"));

        // Another program in the editor: the table is not its.
        project->ShowFileInEditor(pairs, kNoTreeItem);
        QCOMPARE(table->item(0, 0), nullptr);
        QVERIFY(compare());
        QCOMPARE(table->item(5, 0)->text(), QStringLiteral("(6, true)"));
        // Another workspace: nor is it.
        app->MainFrame()->NewWorkspace();
        // The new window becomes the active one once the window system says so.
        QTRY_COMPARE(table->item(0, 0), nullptr);
        qel::settings::write(qel::settings::MaxSteps, 10000);
        explorer->toggleViewAction()->trigger();
        app->ExitInstance();
    }

    // Paused between passes, the next pass has begun and none of its
    // reductions are done: the count is of all done so far.
    void aPausedRunCountsItsReductions() {
        QTemporaryDir folder;
        const Opened opened = openWithExplorer(folder, program());
        QVERIFY(opened.explorer);
        opened.explorer->stepPass();
        QTRY_VERIFY_WITH_TIMEOUT(opened.project->Build().IsPaused(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(endedPasses(opened.explorer), size_t(1), 5000);
        auto* status = opened.explorer->findChild<QLabel*>(QStringLiteral("ExplorerStatus"));
        QVERIFY2(status->text().contains(QStringLiteral("2 reduction(s), 2 kept")), qPrintable(status->text()));
        opened.explorer->runToEnd();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.project->Build().Interpreter(), 10000);
        closeExplorer(opened.explorer);
    }

    // Broken off where a pass begins: that pass took no steps.
    void aPassWithoutStepsSaysSo() {
        QTemporaryDir folder;
        const Opened opened = openWithExplorer(folder, program());
        QVERIFY(opened.explorer);
        CRunExplorer* explorer = opened.explorer;
        qel::settings::write(qel::settings::MaxSteps, 12);
        explorer->runToEnd();
        QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 10000);
        QApplication::processEvents();
        const qel::explorer::Recording& rec = explorer->shownRecording();
        QCOMPARE(*rec.outcome, qel::RunOutcome::BrokenOff);
        auto* status = explorer->findChild<QLabel*>(QStringLiteral("ExplorerStatus"));
        QVERIFY2(status->text().contains(QStringLiteral("4 reduction(s), 4 kept")), qPrintable(status->text()));
        QCOMPARE(rec.passes.back().end.steps, rec.passes.back().start.steps);
        explorer->selectPass(int(rec.passes.size()) - 1);
        auto* heading = explorer->findChild<QLabel*>(QStringLiteral("TermHeading"));
        QVERIFY2(heading->text().contains(QStringLiteral("no steps")), qPrintable(heading->text()));
        qel::settings::write(qel::settings::MaxSteps, 10000);
        closeExplorer(explorer);
    }

    // Terms not kept: the text and the picture say the same.
    void aPassWhoseTermWasNotKeptSaysSoOnce() {
        QTemporaryDir folder;
        const Opened opened = openWithExplorer(folder, program());
        QVERIFY(opened.explorer);
        CRunExplorer* explorer = opened.explorer;
        explorer->setRecordLimits({.bytes = 1});
        explorer->runToEnd();
        QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 10000);
        QApplication::processEvents();
        QVERIFY(endedPasses(explorer) >= 2);
        explorer->selectPass(0);
        QVERIFY(!explorer->shownRecording().passes[0].term);
        auto* text = explorer->findChild<QTextBrowser*>(QStringLiteral("TermText"));
        QCOMPARE(text->toPlainText().trimmed(), explorer->picture()->emptyText());
        QCOMPARE(explorer->picture()->emptyText(), QStringLiteral("This pass's term was not kept."));
        explorer->setRecordLimits({});
        closeExplorer(explorer);
    }

    // At 1280 wide the dock never takes more than half the window by itself:
    // not with a long comparison, and not when rows are selected; the
    // passes' labels fit their column.
    void theDockStaysWithinHalfTheWindow() {
        QTemporaryDir folder;
        const Opened opened = openWithExplorer(folder, longProgram(), QSize(1280, 900));
        QVERIFY(opened.explorer);
        CRunExplorer* explorer = opened.explorer;
        CMainFrame* frame = opened.frame;
        qel::settings::writeUnsigned64(qel::settings::MaxSteps, 999'999'999'999);
        explorer->pages()->setCurrentIndex(1);
        QSignalSpy finished(explorer, &CRunExplorer::comparisonFinished);
        explorer->compareStrategies();
        QVERIFY(finished.wait(30000));
        QApplication::processEvents();
        QVERIFY2(explorer->width() <= frame->width() / 2, qPrintable(QString::number(explorer->width())));
        QVERIFY(frame->centralWidget()->width() >= frame->width() / 2 - 20);
        keep(frame, "dock-compare-1280.png");

        explorer->pages()->setCurrentIndex(0);
        explorer->runToEnd();
        QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 20000);
        QApplication::processEvents();
        const int width = explorer->width();
        QTreeWidget* list = explorer->passList();
        list->topLevelItem(1)->setExpanded(true);
        for (QTreeWidgetItem* row : {list->topLevelItem(0), list->topLevelItem(1), list->topLevelItem(1)->child(0),
                                     list->topLevelItem(list->topLevelItemCount() - 1)}) {
            list->setCurrentItem(row);
            QApplication::processEvents();
            QCOMPARE(explorer->width(), width);
            QVERIFY(!row->toolTip(0).isEmpty());
        }
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QString label = list->topLevelItem(i)->text(0);
            QVERIFY2(list->header()->sectionSize(0) >=
                         list->fontMetrics().horizontalAdvance(label) + list->indentation(),
                     qPrintable(label));
        }
        qel::settings::write(qel::settings::MaxSteps, 10000);
        closeExplorer(explorer);
    }

    // A width remembered from a wider window comes back within half.
    void aRememberedWidthComesBackWithinHalf() {
        QTemporaryDir folder;
        const Opened opened = openWithExplorer(folder, program(), QSize(1920, 1080));
        QVERIFY(opened.explorer);
        opened.frame->resizeDocks({opened.explorer}, {1000}, Qt::Horizontal);
        QApplication::processEvents();
        QVERIFY2(opened.explorer->width() > 800, qPrintable(QString::number(opened.explorer->width())));
        opened.frame->SaveBarState();
        CQelApp::instance()->ExitInstance();
        QVERIFY(CQelApp::instance()->InitInstance({}));
        CMainFrame* frame = CQelApp::instance()->MainFrame();
        frame->showNormal();
        frame->resize(1280, 900);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        auto* explorer = frame->findChild<CRunExplorer*>();
        QTRY_VERIFY(explorer->isVisible());
        QTRY_VERIFY2(explorer->width() <= frame->width() / 2, qPrintable(QString::number(explorer->width())));
        closeExplorer(explorer);
    }

    // A diagram's name box is 0.7 of a 16-pixel row high and about a third
    // of a row wide per character: its name, underscore and all, fits.
    void namesFitTheirDiagramBoxes() {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(9);
        font.setBold(true);
        for (const QString& name : {QStringLiteral("_1"), QStringLiteral("_mul"), QStringLiteral("_iszero")}) {
            const QRectF box(0, 0, 16 * (0.34 * double(name.size()) + 0.2), 16 * 0.7);
            const QFontMetricsF fitted(qel::explorer::fittedFont(box, name, font));
            QVERIFY2(fitted.height() <= box.height() - 2, qPrintable(name));
            QVERIFY2(fitted.horizontalAdvance(name) <= box.width() - 2, qPrintable(name));
        }
    }

    void stepRangesNeverRunBackwards_data() {
        QTest::addColumn<qlonglong>("before");
        QTest::addColumn<qlonglong>("after");
        QTest::addColumn<QString>("shown");
        QTest::newRow("many") << 50'000LL << 50'120LL << QStringLiteral("steps 50,001\u201350,120");
        QTest::newRow("one") << 7LL << 8LL << QStringLiteral("step 8");
        QTest::newRow("none") << 50'000LL << 50'000LL << QStringLiteral("no steps");
    }
    void stepRangesNeverRunBackwards() {
        QFETCH(qlonglong, before);
        QFETCH(qlonglong, after);
        QFETCH(QString, shown);
        QCOMPARE(qel::explorer::stepRange(before, after), shown);
    }

    // A leftmost-outermost run is one pass of beta steps: the explorer shows
    // it in the step view, whose steps end where the run ended.
    void aLeftmostRunIsShownStepByStep() {
        QTemporaryDir folder;
        const QString workspace = folder.filePath(QStringLiteral("ws.qel"));
        const QString vrk = folder.filePath(QStringLiteral("pairs.vrk"));
        QVERIFY(writeWorkspaceAndProgram(workspace, vrk));
        qel::settings::write(qel::settings::NormalOrder, 1);
        qel::settings::write(qel::settings::LeftmostOutermost, 1);
        CQelApp* app = CQelApp::instance();
        QVERIFY(app->InitInstance({workspace}));
        auto* explorer = app->MainFrame()->findChild<CRunExplorer*>();
        auto* project = dynamic_cast<CBuildProject*>(app->MainFrame()->Workspaces().front());
        QVERIFY(explorer && project);
        project->ShowFileInEditor(vrk, kNoTreeItem);
        if (!explorer->isVisible())
            explorer->toggleViewAction()->trigger();

        // Step with nothing recorded runs the program and then takes its step.
        qel::explorer::StepView* steps = explorer->stepView();
        steps->step();
        waitForTheRecordedEnd(project, explorer);
        QCOMPARE(explorer->pages()->currentWidget(), steps);
        QVERIFY(steps->session());
        QCOMPARE(steps->session()->stepsTaken(), 1u);
        const qel::explorer::Recording& rec = explorer->shownRecording();
        QCOMPARE(rec.strategy, qel::Strategy::LeftmostOutermost);
        QCOMPARE(*rec.outcome, qel::RunOutcome::Finished);
        // The run itself took the strategy of the settings.
        std::string line;
        QVERIFY(app->MainFrame()->findChild<CIoView*>()->WholeLineAtRow(2, line));
        QCOMPARE(line, std::string("Strategy: leftmost outermost"));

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
        qel::settings::writeUnsigned64(qel::settings::MaxSteps, 10000);
        app.ExitInstance();
    }

    // The console's tooltip reads the lines after a result for how its run ended.
    void consoleTipsValueFinishedResultsOnly() {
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
        QVERIFY(qel::explorer::decodedLineTip("Interpreting...", cases[0].first).isEmpty());
    }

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
        QTRY_VERIFY_WITH_TIMEOUT(!project->Build().Interpreter(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(explorer->shownRecording().outcome.has_value(), 5000);
        QApplication::processEvents();
        keep(app.MainFrame(), "program-window.png");
        const std::size_t passes = endedPasses(explorer);
        explorer->selectPass(int(passes / 2));
        QApplication::processEvents();
        keep(explorer, "program-middle-tree.png");
        explorer->picture()->setKind(qel::explorer::PictureKind::Diagram);
        QApplication::processEvents();
        keep(explorer, "program-middle-diagram.png");
        explorer->selectPass(int(passes) - 1);
        QApplication::processEvents();
        keep(explorer, "program-result-diagram.png");
        explorer->picture()->exportPng(QString::fromLocal8Bit(qgetenv("QEL_SCREENSHOTS")) +
                                       QStringLiteral("/program-export.png"));
        explorer->picture()->exportSvg(QString::fromLocal8Bit(qgetenv("QEL_SCREENSHOTS")) +
                                       QStringLiteral("/program-export.svg"));
        app.ExitInstance();
    }
};

QEL_SHELL_TEST_MAIN(ExplorerDockTest)
#include "explorer_dock_test.moc"
