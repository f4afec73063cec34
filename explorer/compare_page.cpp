// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/compare_page.h"

#include "engine/interpreter.h"
#include "explorer/explorer_support.h"
#include "platform/ui_thread.h"
#include "platform/worker_thread.h"
#include "runs/interpreter_run.h"
#include "workspace/project.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace qel::explorer {

namespace {

// The order is that of the table's rows, and both the row headings and the cells in `fillColumn`
// must follow it. Steps to Time must stay together, since they are handled as one range of
// numbers; RowCount must stay last, where it equals the number of rows (7).
enum Row { Outcome, Steps, Reductions, Objects, Time, Value, Result, RowCount };

QString strategyName(Strategy strategy) {
    switch (strategy) {
    case Strategy::NormalOrder: return QStringLiteral("Normal order");
    case Strategy::ApplicativeOrder: return QStringLiteral("Applicative order");
    case Strategy::LeftmostOutermost: return QStringLiteral("Leftmost outermost");
    }
    return {};
}

// A failure text takes precedence over the outcome. `simplified` folds its line breaks and runs of
// blanks, so it fits a one-line cell.
QString outcomeText(const StrategyResult& r) {
    if (!r.failure.empty())
        return QString::fromStdString(r.failure).simplified();
    switch (r.outcome) {
    case RunOutcome::Finished: return QStringLiteral("finished");
    case RunOutcome::BrokenOff: return QStringLiteral("broken off at a limit");
    case RunOutcome::Failed: return QStringLiteral("failed");
    case RunOutcome::NotRun: return QStringLiteral("not run");
    }
    return {};
}

QString resultText(const StrategyResult& r) {
    if (!r.result)
        return QStringLiteral("\u2013");
    // `options` keeps only a pointer to the names, so they must live until `renderText` is done.
    const std::vector<std::string> names = markNames(*r.result, r.declarations);
    TextOptions options;
    options.names = &names;
    return QString::fromStdString(renderText(*r.result, options).text).left(4000);
}

// Below one second the time is given in milliseconds: 0.0123 becomes "12.30 ms", while 1.5 becomes
// "1.50 s".
QString seconds(double value) {
    return value < 1 ? QStringLiteral("%1 ms").arg(value * 1000, 0, 'f', 2)
                     : QStringLiteral("%1 s").arg(value, 0, 'f', 2);
}

}  // namespace

// The order here is that of the columns and of the results `compare` collects, so a result's index
// is also its column. The list is made once and never changed, which lets the worker thread read
// it as well as the page.
const std::vector<Strategy>& ComparePage::strategies() {
    static const std::vector<Strategy> all = {Strategy::NormalOrder, Strategy::ApplicativeOrder,
                                              Strategy::LeftmostOutermost};
    return all;
}

ComparePage::ComparePage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    m_button = new QPushButton(QStringLiteral("Compare the three strategies"), this);
    m_button->setObjectName(QStringLiteral("CompareButton"));
    connect(m_button, &QPushButton::clicked, this, [this] { compare(); });
    m_note = new QLabel(QStringLiteral("Runs the workspace's program under normal order, applicative order and "
                                       "leftmost outermost, quietly: nothing goes to the console or the output "
                                       "file.  The step limit and the object budget of the settings hold for each "
                                       "run."),
                        this);
    m_note->setObjectName(QStringLiteral("CompareNote"));
    m_note->setWordWrap(true);
    // Takes the palette's own colour for disabled text, so the note is muted under a dark theme as
    // well as a light one.
    QPalette muted = m_note->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::Disabled, QPalette::Text));
    m_note->setPalette(muted);
    // The note's text has no say in the page's width; it wraps within what there is.
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    m_table = new QTableWidget(RowCount, int(strategies().size()), this);
    m_table->setObjectName(QStringLiteral("ComparisonTable"));
    m_table->setAccessibleName(QStringLiteral("Comparison of the strategies"));
    QStringList columns;
    for (Strategy strategy : strategies())
        columns << strategyName(strategy);
    m_table->setHorizontalHeaderLabels(columns);
    m_table->setVerticalHeaderLabels({QStringLiteral("Outcome"), QStringLiteral("Steps"), QStringLiteral("Reductions"),
                                      QStringLiteral("Objects"), QStringLiteral("Time"), QStringLiteral("Value"),
                                      QStringLiteral("Result")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(60);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The cells' text never widens the page (and with it the dock): long
    // texts are cut in the middle and shown whole in their tooltips.
    m_table->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setWordWrap(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_button, 0, Qt::AlignLeft);
    layout->addWidget(m_note);
    layout->addWidget(m_table, 1);
    updateButton();
}

// Moves the page to another workspace, or to none when `project` is null. Asking for the current
// one again changes nothing, so the title is never watched twice.
void ComparePage::followWorkspace(CProject* project) {
    if (project == m_project.data())
        return;
    // Ends the watch on the previous workspace, whose title changes would otherwise still reach
    // this page.
    disconnect(m_titleWatch);
    m_project = project;
    // A load into the editor retitles the workspace: the program may be another.
    if (project)
        m_titleWatch = connect(project, &CProject::titleChanged, this, &ComparePage::forgetIfStale);
    // Both calls read `m_project`, so they come after it is set.
    forgetIfStale();
    updateButton();
}

// Works out afresh what a comparison would run now. The path is empty when the workspace has no
// build, which `compare` treats as nothing to run.
ComparePage::Subject ComparePage::current() const {
    CProjectBuild* build = buildOf(m_project.data());
    return {m_project, build ? build->CompiledProgramPath() : QString()};
}

// An empty `m_shown` means the table holds no results, so there is nothing to forget. Otherwise
// the results stay as long as both workspace and program path are the same as when they ran.
void ComparePage::forgetIfStale() {
    if (!m_shown.project || m_shown == current())
        return;
    m_shown = {};
    m_table->clearContents();
    m_note->setText(QStringLiteral("Compare runs the program the workspace would execute now."));
}

// Depends on `m_project` and `m_busy`, so it has to be called after each change to either.
void ComparePage::updateButton() { m_button->setEnabled(buildOf(m_project.data()) != nullptr && !m_busy); }

// Runs in three stages: the subject and settings are fixed here, a worker thread runs the
// strategies one after another, and the results return to the UI thread for `showResults`. The
// subject travels along, so that the end can tell whether it is still current.
void ComparePage::compare() {
    const Subject subject = current();
    if (subject.program.isEmpty()) {
        m_note->setText(
            QStringLiteral("Open a lambda program (.lcp) of the workspace in the editor and compile it first."));
        return;
    }
    // Keeps the button off until `showResults` or the handler below clears it, so a second click
    // cannot start runs beside these.
    m_busy = true;
    updateButton();
    m_note->setText(QStringLiteral("Running %1 under each strategy\u2026").arg(QFileInfo(subject.program).fileName()));
    // The settings as Execute would read them now, whatever they become
    // while the runs go on.
    const RunOptions options = storedRunOptions();
    // The page may be gone before the runs end; this pointer then turns null. It is tested only in
    // the closure given to the UI thread, where widgets are destroyed, so the page cannot vanish
    // between test and call.
    QPointer<ComparePage> self(this);
    const std::string file = subject.program.toStdString();
    try {
        WorkerThread::start(
            [self, file, options, subject] {
                // Shared, so the closure for the UI thread keeps the results alive after the
                // worker has left this scope, without copying them.
                auto results = std::make_shared<std::vector<StrategyResult>>();
                for (Strategy strategy : strategies())
                    results->push_back(runStrategy(file, strategy, options));
                onUiThread([self, results, subject] {
                    if (self)
                        self->showResults(subject, *results);
                });
            },
            {CInterpreter::kDefaultStackBytes, ThreadPriority::BelowNormal});
    } catch (...) {
        // No thread started, so no `showResults` will come to clear the flag.
        m_busy = false;
        updateButton();
        m_note->setText(QStringLiteral("The comparison could not be started."));
    }
}

void ComparePage::showResults(const Subject& ranFor, const std::vector<StrategyResult>& results) {
    m_busy = false;
    // Done before the check for stale runs, so the button comes back whether or not the results
    // are shown.
    updateButton();
    // Runs for a workspace or program no longer current are not shown as its.
    if (!(ranFor == current())) {
        // Dropped results end the comparison too, so whoever waits for the signal is told.
        emit finished();
        return;
    }
    // Notes what the table belongs to; `forgetIfStale` compares this with the current subject
    // later.
    m_shown = ranFor;
    for (std::size_t column = 0; column < results.size(); ++column)
        fillColumn(int(column), results[column]);
    // Needs the cells in place, since it changes the font of existing items.
    markSmaller(results);
    m_note->setText(
        QStringLiteral("Each strategy ran on its own, with the step limit and the object budget of "
                       "the settings; time counts the passes alone."));
    emit finished();
}

void ComparePage::fillColumn(int column, const StrategyResult& r) {
    const QStringList cells = {outcomeText(r),
                               number(r.steps),
                               number(r.reductions),
                               number(r.objects),
                               seconds(r.seconds),
                               r.value ? QString::fromStdString(*r.value) : QStringLiteral("\u2013"),
                               resultText(r)};
    for (int row = 0; row < cells.size(); ++row) {
        auto* item = new QTableWidgetItem(cells[row]);
        item->setToolTip(cells[row].left(2000));
        if (row >= Steps && row <= Time)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes over the item and deletes the one it replaces, so bold type from an
        // earlier comparison goes with it.
        m_table->setItem(row, column, item);
    }
}

// The smallest count of each row stands out.
void ComparePage::markSmaller(const std::vector<StrategyResult>& results) {
    for (int row = Steps; row <= Time; ++row) {
        // Brings counts and time alike to double, so one comparison serves all four rows.
        auto valueOf = [row](const StrategyResult& r) {
            switch (row) {
            case Steps: return double(r.steps);
            case Reductions: return double(r.reductions);
            case Objects: return double(r.objects);
            default: return r.seconds;
            }
        };
        // Needs at least one result; `compare` delivers one for each strategy.
        double least = valueOf(results.front());
        double most = least;
        for (const StrategyResult& r : results) {
            least = std::min(least, valueOf(r));
            most = std::max(most, valueOf(r));
        }
        // With equal values no column stands out, so the row stays plain.
        if (least == most)
            continue;
        // Ties are all marked: steps of 120, 80 and 80 put the second and third columns in bold.
        // Exact equality is enough, because `least` is itself one of these values, converted the
        // same way.
        for (std::size_t column = 0; column < results.size(); ++column)
            if (valueOf(results[column]) == least) {
                QTableWidgetItem* item = m_table->item(row, int(column));
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
    }
}

}  // namespace qel::explorer
