// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run explorer: a dock of the main window that shows the last run of the
// active workspace.  Its passes are listed with their counts and term sizes,
// each opening to its beta reductions (redex and result); the selected term
// is shown in the notation with the program's names, its redex or its
// substituted argument highlighted, and drawn as a tree or a lambda diagram.
// "Step pass" runs the program one driver pass at a time (the run pauses
// between passes as the Pause command does), "Run to end" lets it finish,
// Back and Forward walk through what was recorded.  A chart shows term size
// and reductions per pass; a second page runs the program under both
// strategies side by side.  Runs are observed only while the dock is shown.

#include "explorer/model/run_recorder.h"
#include "explorer/model/strategy_run.h"

#include "workspace/project.h"

#include <QDockWidget>
#include <QPointer>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::explorer {

class CheckComparison;
class PassChart;
class StepView;
class TermPicture;

class CRunExplorer final : public QDockWidget {
    Q_OBJECT
public:
    explicit CRunExplorer(QMainWindow* frame);
    ~CRunExplorer() override;

    // Shows the last run of `project`, the active workspace; null keeps
    // showing what was shown.
    void followWorkspace(CProject* project);

    // For tests and the screenshot: what is shown now.
    TermPicture* picture() const { return m_picture; }
    QTreeWidget* passList() const { return m_passes; }
    QTabWidget* pages() const { return m_pages; }
    StepView* stepView() const { return m_steps; }
    const Recording& shownRecording() const { return m_rec; }
    void stepPass();
    void runToEnd();
    void back();
    void forward();
    void compareStrategies();
    void selectPass(int pass);
    CheckComparison* checks() const { return m_checks; }
    // Shows the failed check at the place on the checks' page, when the
    // last Check of the workspace it follows has one there.
    void showCheck(const std::string& testFile, int line);

signals:
    void comparisonFinished();

private:
    struct Selection {
        int kind = -1;  // 0 program, 1 pass, 2 reduction
        std::size_t index = 0;
    };

    QWidget* buildRunPage();
    QWidget* buildComparePage();
    void buildToolBar();
    std::shared_ptr<RunHost> startRecording(CProject* project);
    void scheduleRefresh();
    void refresh();
    void rebuildList();
    void showSteps();
    void fillReductions(QTreeWidgetItem* passItem);
    void showSelection();
    void select(Selection selection);
    std::vector<Selection> sequence() const;
    void updateActions();
    void exportPicture();
    void showComparison(const StrategyResult& normal, const StrategyResult& applicative);
    CProject* project() const { return m_project.data(); }

    QPointer<CProject> m_project;
    QMetaObject::Connection m_runStateWatch;
    std::map<CProject*, std::shared_ptr<RunRecorder>> m_recorders;
    std::set<CProject*> m_watched;
    std::shared_ptr<RunRecorder> m_recorder;
    std::shared_ptr<std::atomic<bool>> m_stepping;
    Recording m_rec;
    Selection m_selection;
    bool m_refreshQueued = false;
    bool m_showRedex = false;
    std::shared_ptr<const TermSnapshot> m_redex;  // of the reduction m_redexOf
    std::size_t m_redexOf = 0;
    bool m_followLatest = true;  // the newest pass is selected until the user picks another

    QToolBar* m_bar = nullptr;
    QAction* m_stepAction = nullptr;
    QAction* m_runAction = nullptr;
    QAction* m_backAction = nullptr;
    QAction* m_forwardAction = nullptr;
    QAction* m_treeAction = nullptr;
    QAction* m_diagramAction = nullptr;
    QAction* m_namesAction = nullptr;
    QAction* m_redexAction = nullptr;
    QTabWidget* m_pages = nullptr;
    QTreeWidget* m_passes = nullptr;
    PassChart* m_chart = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_value = nullptr;
    QTextBrowser* m_text = nullptr;
    TermPicture* m_picture = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_compareButton = nullptr;
    QTableWidget* m_comparison = nullptr;
    QLabel* m_compareNote = nullptr;
    StepView* m_steps = nullptr;
    CheckComparison* m_checks = nullptr;
};

// Puts the explorer into the main window: hidden at first, its toggle in the
// View menus and on `bar`, its place restored with the other bars.  Also
// gives the consoles their tooltip with a result line's decoded value.  The
// window tells it the active workspace (followWorkspace).
CRunExplorer* installRunExplorer(QMainWindow* frame, const QList<QMenu*>& viewMenus, QToolBar* bar);

// The tooltip of a console line, given the lines after it: the decoded value
// of a finished run's result ("= 120"), why a broken-off run's result has
// none, or empty.
QString decodedLineTip(const std::string& line, const std::vector<std::string>& after);

}  // namespace qel::explorer
