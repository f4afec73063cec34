// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/run_explorer.h"

#include "console/cio_view.h"
#include "engine/interpreter.h"
#include "explorer/check_comparison.h"
#include "explorer/model/decoder.h"
#include "explorer/pass_chart.h"
#include "explorer/step_view.h"
#include "explorer/term_picture.h"
#include "platform/file_dialog.h"
#include "platform/settings_store.h"
#include "platform/ui_thread.h"
#include "platform/worker_thread.h"
#include "runs/project_build.h"
#include "runs/project_checks.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qel::explorer {

namespace {

// Shows the recorded runs of a lambda program in a dock window: passes, reductions, term pictures,
// a comparison of strategies and check results. followWorkspace hooks an observer into the
// workspace's build; startRecording gives each observed run a recorder, whose change callback
// leads through scheduleRefresh to refresh. refresh takes the recording into m_rec, from which the
// list, the chart, the step view and showSelection work. m_selection names what is on show by kind
// and index, and m_followLatest keeps it on the newest ended pass until the user picks something.
// Stepping works through a flag shared with the run and read between passes.
constexpr int kKindRole = Qt::UserRole;
// Position in m_rec.passes or m_rec.reductions, depending on the row's kind: 0 is the program, 1 a
// pass, 2 a reduction. Rows hold indices instead of pointers, so they stay usable when refresh
// replaces m_rec.
constexpr int kIndexRole = Qt::UserRole + 1;
// Set on a pass row once its reductions hang below it, so that expanding the row again adds no
// duplicates.
constexpr int kFilledRole = Qt::UserRole + 2;
constexpr int kShortText = 90;

// Highlight colours of the term text: the redex's bound occurrences, the
// argument, and its copies in the result.
const char* const kBoundColour = "#ffd8a8";
const char* const kArgumentColour = "#fff1a6";
const char* const kNameColour = "#1b5e20";

// The fixed English locale groups digits the same way on every machine: 1234567 becomes
// "1,234,567".
QString number(std::int64_t value) { return QLocale(QLocale::English).toString(static_cast<qlonglong>(value)); }

// The ellipsis counts towards the limit: a text of 91 characters keeps its first 89 and becomes 90
// long, while one of exactly 90 is left whole.
QString shortened(const std::string& text) {
    QString out = QString::fromStdString(text);
    if (out.size() > kShortText)
        out = out.left(kShortText - 1) + QChar(0x2026);
    return out;
}

// The term text as HTML: nodes in `marks` on their colour, declaration
// names in green.
QString termHtml(const TermSnapshot& term, const TextOptions& options,
                 const std::vector<std::pair<std::set<std::uint32_t>, const char*>>& marks) {
    // The spans give each node's place in the rendered text as a half-open byte range. Colours and
    // names are first noted per byte and turned into HTML in a second pass, because nested nodes
    // overlap and escaping changes lengths.
    const TermText rendered = renderText(term, options);
    std::vector<const char*> colour(rendered.text.size(), nullptr);
    std::vector<bool> named(rendered.text.size(), false);
    // Where marks overlap, the later entry wins, since it overwrites the tint of the earlier one.
    for (const auto& [nodes, tint] : marks)
        for (std::uint32_t node : nodes) {
            const auto [begin, end] = rendered.spans[node];
            for (std::uint32_t k = begin; k < end && k < colour.size(); ++k)
                colour[k] = tint;
        }
    // options.names must hold one entry for each node of the term, empty where the node equals no
    // declaration.
    if (options.useNames && options.names)
        for (std::size_t i = 0; i < term.nodes.size(); ++i) {
            const auto [begin, end] = rendered.spans[i];
            // A node counts as named when its span holds exactly its name. A node the user opened
            // is written out in full, so it is left out even though it still has a name.
            if (!(*options.names)[i].empty() && !(options.expanded && options.expanded->count(i)) && end > begin &&
                end - begin == (*options.names)[i].size() &&
                rendered.text.compare(begin, end - begin, (*options.names)[i]) == 0)
                for (std::uint32_t k = begin; k < end; ++k)
                    named[k] = true;
        }
    QString html;
    std::size_t k = 0;
    // Takes the longest run of bytes with equal tint and equal name flag, so that each run becomes
    // one piece of HTML. If bytes 0 to 4 are plain and 5 to 8 are yellow, two pieces come out.
    while (k < rendered.text.size()) {
        std::size_t next = k + 1;
        while (next < rendered.text.size() && colour[next] == colour[k] && named[next] == named[k])
            ++next;
        // Escaping comes after the cut, because k and next count bytes of the raw text and an
        // escaped "<" would be four characters long.
        QString piece = QString::fromUtf8(rendered.text.data() + k, static_cast<qsizetype>(next - k)).toHtmlEscaped();
        if (named[k])
            piece = QStringLiteral("<b style=\"color:%1\">%2</b>").arg(QLatin1String(kNameColour), piece);
        // The tint goes around the name's tag, so a declaration name inside a marked node shows
        // both its green letters and the background.
        if (colour[k])
            piece = QStringLiteral("<span style=\"background:%1\">%2</span>").arg(QLatin1String(colour[k]), piece);
        html += piece;
        k = next;
    }
    return html;
}

QIcon explorerIcon() {
    static const QByteArray svg = QByteArrayLiteral(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
        "<rect x='2' y='3' width='20' height='18' rx='3' fill='#eef3ff' stroke='#3562c9' stroke-width='1.5'/>"
        "<line x1='5' y1='8' x2='19' y2='8' stroke='#3562c9' stroke-width='2' stroke-linecap='round'/>"
        "<line x1='8' y1='8' x2='8' y2='18' stroke='#2b2f36' stroke-width='1.8'/>"
        "<line x1='15' y1='8' x2='15' y2='14' stroke='#2b2f36' stroke-width='1.8'/>"
        "<line x1='8' y1='14' x2='15' y2='14' stroke='#f0a23b' stroke-width='2' stroke-linecap='round'/>"
        "</svg>");
    QSvgRenderer renderer(svg);
    QIcon icon;
    // The drawing is rendered anew at each size instead of being scaled from one bitmap, which
    // keeps its thin lines sharp in menus and on tool bars.
    for (int size : {16, 20, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        renderer.render(&p);
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Both parts are escaped here, so callers pass plain text and must not put markup into it.
QString headingHtml(const QString& title, const QString& details) {
    return QStringLiteral("<b>%1</b><br><span style=\"color:#6b7280\">%2</span>")
        .arg(title.toHtmlEscaped(), details.toHtmlEscaped());
}

// Returns null for a null project as well as for one that is not a build project, since
// dynamic_cast passes null through. Callers therefore test just the result.
CProjectBuild* buildOf(CProject* project) {
    auto* build = dynamic_cast<CBuildProject*>(project);
    return build ? &build->Build() : nullptr;
}

}  // namespace

// Works out the tool tip of a console line from the line itself and those after it. An empty
// result means no tip: no statistics line follows, the line does not parse as a term, or the term
// has no value to show.
QString decodedLineTip(const std::string& line, const std::vector<std::string>& after) {
    // A run's result line is followed, a few lines on, by its statistics
    // line: only a run that finished has a value.
    std::optional<CInterpreter::Ending> ending;
    // Stops at the first following line that reports an ending, so the statistics of a later run
    // are not taken for this one's.
    for (std::size_t i = 0; i < after.size() && !ending; ++i)
        ending = CInterpreter::endingOf(after[i]);
    if (!ending)
        return {};
    const std::optional<TermSnapshot> term = parseTerm(line);
    if (!term)
        return {};
    // Any ending other than Finished is passed on as broken off, so that a term left half reduced
    // is not read as the program's value.
    const ResultValue read = decodeResult(*term, *ending != CInterpreter::Ending::Finished);
    if (read.value)
        return QStringLiteral("= ") + QString::fromStdString(*read.value);
    if (read.missing == ResultValue::Missing::BrokenOff)
        return QStringLiteral("No value: the run was broken off");
    return {};
}

// The stepping flag lives in a shared pointer because the recorders' callbacks hold it too, and a
// run may still read it after this window is gone.
CRunExplorer::CRunExplorer(QMainWindow* frame)
    : QDockWidget(QStringLiteral("Run Explorer"), frame), m_stepping(std::make_shared<std::atomic<bool>>(false)) {
    // QMainWindow saves and restores a dock's place under its object name, so changing this string
    // loses saved layouts.
    setObjectName(QStringLiteral("RunExplorer"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);
    buildToolBar();
    layout->addWidget(m_bar);
    m_pages = new QTabWidget(body);
    m_pages->setDocumentMode(true);
    m_pages->addTab(buildRunPage(), QStringLiteral("Passes and reductions"));
    m_pages->addTab(buildComparePage(), QStringLiteral("Compare strategies"));
    m_steps = new StepView(m_pages);
    m_pages->addTab(m_steps, QStringLiteral("Step by step"));
    // The step view has buttons of its own; Step with nothing recorded runs the program.
    connect(m_steps, &StepView::runWanted, this, [this] { runToEnd(); });
    // The page is compared by widget and not by tab number, so tabs can be reordered without
    // touching this.
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this] { m_bar->setVisible(m_pages->currentWidget() != m_steps); });
    m_checks = new CheckComparison(m_pages);
    m_pages->addTab(m_checks, QStringLiteral("Checks"));
    layout->addWidget(m_pages, 1);
    m_status = new QLabel(body);
    m_status->setObjectName(QStringLiteral("ExplorerStatus"));
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color:#555c66; padding:2px 4px"));
    layout->addWidget(m_status);
    // The run's summary says nothing of the checks.
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this] { m_status->setVisible(m_pages->currentWidget() != m_checks); });
    setWidget(body);
    toggleViewAction()->setText(QStringLiteral("Run &Explorer"));
    toggleViewAction()->setIcon(explorerIcon());
    toggleViewAction()->setToolTip(QStringLiteral("Show or hide the run explorer"));
    toggleViewAction()->setStatusTip(
        QStringLiteral("Show or hide the run explorer: passes, reductions and term pictures"));
    // visibilityChanged also reports false when the dock is merely covered by another tab.
    // isHidden tells the two apart, so that stepping ends when the window is closed and not when
    // it is covered.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // A closed explorer steps no run: a paused run then goes on when resumed.
        if (!visible && isHidden())
            m_stepping->store(false);
        updateActions();
    });
    // Has to come last: refresh writes to the list, chart, step view, status line and actions,
    // which must all exist by now.
    refresh();
}

CRunExplorer::~CRunExplorer() = default;

// Runs before the pages are built. The handlers use m_picture, m_checks and the list, which do not
// exist yet, so nothing here may set one off.
void CRunExplorer::buildToolBar() {
    m_bar = new QToolBar(this);
    m_bar->setIconSize(QSize(16, 16));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_stepAction = m_bar->addAction(QStringLiteral("Step pass"), this, [this] { stepPass(); });
    m_stepAction->setToolTip(QStringLiteral("Run the program to the end of its next pass, then pause"));
    m_runAction = m_bar->addAction(QStringLiteral("Run to end"), this, [this] { runToEnd(); });
    m_runAction->setToolTip(QStringLiteral("Let the run finish (starts it when none is going on)"));
    m_bar->addSeparator();
    m_backAction = m_bar->addAction(QStringLiteral("\u25c0"), this, [this] { back(); });
    m_backAction->setToolTip(QStringLiteral("Back to the previous recorded pass or reduction (Alt+Left)"));
    m_backAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    m_forwardAction = m_bar->addAction(QStringLiteral("\u25b6"), this, [this] { forward(); });
    m_forwardAction->setToolTip(QStringLiteral("Forward to the next recorded pass or reduction (Alt+Right)"));
    m_forwardAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    m_bar->addSeparator();
    // An action group is exclusive by default, so checking Diagram unchecks Tree.
    auto* kinds = new QActionGroup(this);
    m_treeAction = m_bar->addAction(QStringLiteral("Tree"));
    m_diagramAction = m_bar->addAction(QStringLiteral("Diagram"));
    for (QAction* a : {m_treeAction, m_diagramAction}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    m_treeAction->setChecked(true);
    // triggered answers to the user's clicks and not to setChecked. One choice sets both the run's
    // picture and the pictures of the checks page.
    connect(kinds, &QActionGroup::triggered, this, [this](QAction* a) {
        const PictureKind kind = a == m_treeAction ? PictureKind::Tree : PictureKind::Diagram;
        m_picture->setKind(kind);
        m_checks->setKind(kind);
    });
    m_namesAction = m_bar->addAction(QStringLiteral("Names"));
    m_namesAction->setCheckable(true);
    // Checked before the connection below is made: the toggled signal would call showSelection,
    // which needs widgets that are built later.
    m_namesAction->setChecked(true);
    m_namesAction->setToolTip(QStringLiteral("Show subterms equal to declarations by their names"));
    connect(m_namesAction, &QAction::toggled, this, [this] { showSelection(); });
    m_redexAction = m_bar->addAction(QStringLiteral("Redex"));
    m_redexAction->setCheckable(true);
    m_redexAction->setToolTip(QStringLiteral("Draw a reduction's redex instead of its result"));
    connect(m_redexAction, &QAction::toggled, this, [this](bool on) {
        m_showRedex = on;
        showSelection();
    });
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("Fit"), this, [this] { m_picture->fitToView(); });
    m_bar->addAction(QStringLiteral("Export\u2026"), this, [this] { exportPicture(); });
}

QWidget* CRunExplorer::buildRunPage() {
    auto* split = new QSplitter(Qt::Horizontal);
    auto* left = new QSplitter(Qt::Vertical, split);
    m_passes = new QTreeWidget(left);
    m_passes->setObjectName(QStringLiteral("PassList"));
    m_passes->setHeaderLabels(
        {QStringLiteral("Pass"), QStringLiteral("Steps"), QStringLiteral("Reductions"), QStringLiteral("Size")});
    m_passes->setRootIsDecorated(true);
    m_passes->setUniformRowHeights(true);
    m_passes->setAlternatingRowColors(true);
    m_passes->header()->setStretchLastSection(false);
    m_passes->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        m_passes->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Reductions are rendered when a pass is first opened, because writing out each redex and
    // result of a long run up front would be slow.
    connect(m_passes, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillReductions(item); });
    // Reached by the user's clicks and keys; select blocks the list's signals while it moves the
    // current row. That difference is what lets a click end following while a refresh does not.
    connect(m_passes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Clearing the list reports a null current item; the selection is then reset by whoever
        // cleared it.
        if (!item)
            return;
        Selection s{item->data(0, kKindRole).toInt(),
                    static_cast<std::size_t>(item->data(0, kIndexRole).toULongLong())};
        // Choosing what is already on show changes nothing, so following the newest pass goes on
        // in that case.
        if (s.kind != m_selection.kind || s.index != m_selection.index) {
            m_followLatest = false;
            m_selection = s;
            showSelection();
        }
    });
    m_chart = new PassChart(left);
    // The chart's points are the ended passes in order, so a point's number serves directly as an
    // index into m_rec.passes.
    connect(m_chart, &PassChart::passClicked, this, [this](int pass) { selectPass(pass); });
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 1);

    auto* right = new QSplitter(Qt::Vertical, split);
    auto* textPane = new QWidget(right);
    auto* textLayout = new QVBoxLayout(textPane);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    auto* headingRow = new QHBoxLayout;
    m_heading = new QLabel(textPane);
    m_heading->setObjectName(QStringLiteral("TermHeading"));
    m_heading->setTextFormat(Qt::RichText);
    m_heading->setStyleSheet(QStringLiteral("padding:2px"));
    m_value = new QLabel(textPane);
    m_value->setObjectName(QStringLiteral("DecodedValue"));
    headingRow->addWidget(m_heading, 1);
    headingRow->addWidget(m_value);
    textLayout->addLayout(headingRow);
    m_text = new QTextBrowser(textPane);
    m_text->setObjectName(QStringLiteral("TermText"));
    m_text->setOpenLinks(false);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    m_text->setFont(mono);
    textLayout->addWidget(m_text, 1);
    m_picture = new TermPicture(right);
    // Opening a subterm in the picture writes the selection out again, so that the text shows the
    // same subterms opened.
    connect(m_picture, &TermPicture::openedOrClosed, this, [this] { showSelection(); });
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 3);
    right->setSizes({170, 510});
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({310, 470});
    m_passes->setMinimumWidth(230);
    return split;
}

QWidget* CRunExplorer::buildComparePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_compareButton = new QPushButton(QStringLiteral("Compare normal and applicative order"), page);
    m_compareButton->setObjectName(QStringLiteral("CompareButton"));
    connect(m_compareButton, &QPushButton::clicked, this, [this] { compareStrategies(); });
    m_compareNote = new QLabel(QStringLiteral("Runs the workspace's program under both strategies, quietly: nothing "
                                              "goes to the console or the output file.  The step limit and the "
                                              "object budget of the settings hold for each run."),
                               page);
    m_compareNote->setWordWrap(true);
    m_compareNote->setStyleSheet(QStringLiteral("color:#555c66"));
    // The seven rows must keep the order of the cells in showComparison, which fills them by
    // position and treats rows 1 to 4 as numbers.
    m_comparison = new QTableWidget(7, 2, page);
    m_comparison->setObjectName(QStringLiteral("ComparisonTable"));
    m_comparison->setHorizontalHeaderLabels({QStringLiteral("Normal order"), QStringLiteral("Applicative order")});
    m_comparison->setVerticalHeaderLabels({QStringLiteral("Outcome"), QStringLiteral("Steps"),
                                           QStringLiteral("Reductions"), QStringLiteral("Objects"),
                                           QStringLiteral("Time"), QStringLiteral("Value"), QStringLiteral("Result")});
    m_comparison->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_comparison->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_comparison->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_comparison->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_compareNote->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_comparison->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_comparison->setWordWrap(true);
    layout->addWidget(m_compareButton, 0, Qt::AlignLeft);
    layout->addWidget(m_compareNote);
    layout->addWidget(m_comparison);
    layout->addStretch(1);
    return page;
}

// ---- following the workspace and its runs ----

void CRunExplorer::followWorkspace(CProject* project) {
    // A null project is ignored, so the last workspace stays on show when no other takes its
    // place.
    if (!project || project == m_project.data())
        return;
    // Without this, state changes of the workspace left behind would go on updating the buttons,
    // and returning to it would connect a second time.
    disconnect(m_runStateWatch);
    m_project = project;
    m_runStateWatch = connect(project, &CProject::runStateChanged, this, &CRunExplorer::updateActions);
    if (CProjectBuild* build = buildOf(project)) {
        // The observers are kept by the build, which may outlive this window, so they hold a
        // guarded pointer and test it before use.
        QPointer<CRunExplorer> self(this);
        build->SetRunObserver([self, project]() -> std::shared_ptr<RunHost> {
            // With the explorer closed runs are not observed at all.
            if (!self || !self->isVisible())
                return nullptr;
            return self->startRecording(project);
        });
        // A Check with a failure opens here on its first failed check.
        build->SetCheckObserver([self, project](const std::shared_ptr<const CheckReport>& report) {
            // A report from a workspace that is not on show must not replace the page. Nothing is
            // lost by this, as switching to that workspace fetches its last report below.
            if (!self || project != self->project())
                return;
            self->m_checks->setReport(report);
            if (self->m_checks->hasFailures()) {
                self->show();
                self->raise();
                self->m_pages->setCurrentWidget(self->m_checks);
            }
        });
        // insert reports true the first time a project is seen, so coming back to a workspace does
        // not connect its destruction again.
        if (m_watched.insert(project).second)
            connect(project, &QObject::destroyed, this, [this, project] {
                // By now the project is being destroyed; the pointer serves as a map key here and
                // must not be dereferenced.
                m_recorders.erase(project);
                m_watched.erase(project);
                updateActions();  // a closed workspace runs nothing more
            });
    }
    m_checks->setReport(buildOf(project) ? buildOf(project)->LastCheckReport() : nullptr);
    // Each workspace keeps its latest recorder, so returning to one brings its last run back.
    // Without an entry m_recorder is null and the status line says that no run is recorded.
    auto found = m_recorders.find(project);
    m_recorder = found != m_recorders.end() ? found->second : nullptr;
    // The selection, the cached redex and the list rows all hold indices into the previous
    // recording and would point at unrelated items in the new one.
    m_selection = {};
    m_redex.reset();
    m_passes->clear();
    refresh();
}

// Called by the build's run observer while the window is visible. It returns the recorder as the
// run's host and keeps a second reference in m_recorders, so the recording stays available after
// the run has ended.
std::shared_ptr<RunHost> CRunExplorer::startRecording(CProject* project) {
    auto recorder = std::make_shared<RunRecorder>();
    recorder->setStrategy(runOptionsFromSettings([](const settings::Key& key) { return settings::read(key); },
                                                 [](const settings::Key& key) { return settings::readUnsigned64(key); })
                              .strategy);
    QPointer<CRunExplorer> self(this);
    // The recorder may report from the run's thread, so the call is passed to the UI thread, and
    // the guarded pointer is tested there, where the window is destroyed.
    recorder->changed = [self] {
        onUiThread([self] {
            if (self)
                self->scheduleRefresh();
        });
    };
    CProjectBuild* build = buildOf(project);
    std::function<void()> pause = build ? build->PauseHandle() : std::function<void()>();
    // Holds copies of the flag and the pause handle instead of this, so it works without touching
    // the window. The flag is read at each pass boundary, so Run to end takes effect at the next
    // one.
    recorder->betweenPasses = [stepping = m_stepping, pause](const engine::PassMark&) {
        if (stepping->load() && pause)
            pause();
    };
    // Replaces the recorder of the workspace's previous run.
    m_recorders[project] = recorder;
    // A run of a workspace that is not on show is recorded all the same; followWorkspace picks it
    // up from m_recorders later.
    if (project == m_project.data()) {
        m_recorder = recorder;
        // A new run follows its newest pass again, even if the user had picked an older item in
        // the run before.
        m_followLatest = true;
        m_selection = {};
        m_redex.reset();
        m_passes->clear();
        scheduleRefresh();
    }
    return recorder;
}

// Gathers bursts of changes: the first one starts a timer and those of the next 60 ms are covered
// by the same refresh. A fast run would otherwise flood the UI thread with rebuilds.
void CRunExplorer::scheduleRefresh() {
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(60, this, [this] {
        // Cleared before the refresh, so that a change arriving while it works queues another one
        // and is not lost.
        m_refreshQueued = false;
        refresh();
    });
}

void CRunExplorer::refresh() {
    // The window works from this one state until the next refresh, so the list, chart and text
    // agree with each other while the run goes on. Without a recorder it is an empty recording.
    m_rec = m_recorder ? m_recorder->recording() : Recording{};
    showSteps();
    // Comes before the selection below, because select looks for the rows that this call creates.
    rebuildList();
    std::vector<PassPoint> points;
    for (const PassRecord& pass : m_rec.passes)
        if (pass.ended)
            points.push_back({pass.termSize, pass.end.reductions - pass.start.reductions});
    m_chart->setPasses(std::move(points));
    // Counts the ended passes at the front. With three passes of which the third is still running
    // it gives 2, and the newest ended pass has index 1.
    std::size_t ended = 0;
    while (ended < m_rec.passes.size() && m_rec.passes[ended].ended)
        ++ended;
    if ((m_selection.kind < 0 || m_followLatest) && ended > 0) {
        // Selecting the same pass again would rebuild its text and picture at each refresh.
        if (m_selection.kind != 1 || m_selection.index != ended - 1)
            select({1, ended - 1});
    } else if (m_selection.kind < 0 && m_rec.program) {
        select({0, 0});
    }
    QString status;
    if (!m_recorder) {
        status = QStringLiteral(
            "No run recorded for this workspace yet: \u201cStep pass\u201d or Execute (F5) "
            "records one while the explorer is open.");
    } else {
        // The reduction counter runs on from pass to pass, so the last pass's end mark holds the
        // total for the whole run.
        const std::int64_t reductions = m_rec.passes.empty() ? 0 : m_rec.passes.back().end.reductions;
        status = QStringLiteral("%1 \u00b7 %2 pass(es) \u00b7 %3 reduction(s), %4 kept \u00b7 %5 MB of terms")
                     .arg(m_rec.strategy == Strategy::NormalOrder ? QStringLiteral("Normal order")
                                                                  : QStringLiteral("Applicative order"))
                     .arg(m_rec.passes.size())
                     .arg(number(reductions))
                     .arg(number(static_cast<std::int64_t>(m_rec.reductions.size())))
                     .arg(static_cast<double>(m_rec.bytesKept) / (1 << 20), 0, 'f', 1);
        // Replaces the text built above, since a count of passes says nothing when the whole run
        // is one pass.
        if (m_rec.strategy == Strategy::LeftmostOutermost)  // one pass of beta steps
            status = QStringLiteral("Leftmost outermost \u00b7 %1 step(s)").arg(number(reductions));
        if (m_rec.running) {
            CProjectBuild* build = buildOf(project());
            status += build && build->IsPaused() ? QStringLiteral(" \u00b7 paused between passes")
                                                 : QStringLiteral(" \u00b7 running");
        } else if (m_rec.outcome) {
            switch (*m_rec.outcome) {
            case RunOutcome::Finished: status += QStringLiteral(" \u00b7 finished"); break;
            case RunOutcome::BrokenOff: status += QStringLiteral(" \u00b7 broken off"); break;
            case RunOutcome::Failed: status += QStringLiteral(" \u00b7 failed"); break;
            case RunOutcome::NotRun: status += QStringLiteral(" \u00b7 not run"); break;
            }
        }
        if (!m_rec.stoppedKeeping.empty())
            status += QStringLiteral("<br><span style=\"color:#a15c00\">%1</span>")
                          .arg(QString::fromStdString(m_rec.stoppedKeeping).toHtmlEscaped());
    }
    m_status->setText(status);
    updateActions();
}

// A leftmost-outermost run is one pass of beta steps, which the step view
// shows one at a time: it opens there when such a run has been recorded.
void CRunExplorer::showSteps() {
    // Compared before setProgram, which would make the two equal. The page is thus switched once
    // per run, and a refresh does not pull the user back to it.
    const bool newRun = m_rec.program != m_steps->program();
    m_steps->setProgram(m_rec.program, m_rec.declarations);
    m_steps->setRunSummary(stepsSummary(m_rec));
    if (newRun && m_rec.program && m_rec.strategy == Strategy::LeftmostOutermost)
        m_pages->setCurrentWidget(m_steps);
}

void CRunExplorer::rebuildList() {
    // Nothing is recorded, so rows of an earlier run must go. Otherwise existing rows are updated
    // in place, which keeps what the user expanded and the scroll position.
    if (!m_rec.program && m_rec.passes.empty()) {
        m_passes->clear();
        return;
    }
    // Row 0 is the program, even when the recording has none, so that pass i sits in row i + 1.
    // select relies on this offset.
    if (m_passes->topLevelItemCount() == 0) {
        auto* program = new QTreeWidgetItem(m_passes, {QStringLiteral("Program"), QString(), QString(),
                                                       m_rec.program ? number(m_rec.program->fullSize) : QString()});
        program->setData(0, kKindRole, 0);
        program->setData(0, kIndexRole, 0);
    }
    // A pass is listed once it has ended (a paused run holds at the start of the next).
    for (std::size_t i = 0; i < m_rec.passes.size() && m_rec.passes[i].ended; ++i) {
        const PassRecord& pass = m_rec.passes[i];
        QTreeWidgetItem* item = m_passes->topLevelItem(static_cast<int>(i + 1));
        if (!item) {
            item = new QTreeWidgetItem(m_passes);
            item->setData(0, kKindRole, 1);
            item->setData(0, kIndexRole, static_cast<qulonglong>(i));
        }
        // A pass that replaced nothing is the last one: its term is the result, or the place where
        // the run was broken off.
        const bool last = pass.ended && !pass.end.replaced;
        const bool brokenOff = m_rec.outcome == RunOutcome::BrokenOff;
        item->setText(0, QStringLiteral("Pass %1%2")
                             .arg(pass.start.pass)
                             .arg(!last       ? QString()
                                  : brokenOff ? QStringLiteral(" \u2013 broken off")
                                              : QStringLiteral(" \u2013 result")));
        item->setText(1, pass.ended ? number(pass.end.steps) : QStringLiteral("\u2026"));
        // Marks carry running totals. A pass that starts at 120 reductions and ends at 150 shows
        // 30.
        item->setText(2, pass.ended ? number(pass.end.reductions - pass.start.reductions) : QString());
        item->setText(3, pass.ended ? number(pass.termSize) : QString());
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // The arrow has to be asked for, because the children are not there until the row is
        // expanded.
        const bool hasReductions = pass.ended && pass.reductionsKept > 0;
        item->setChildIndicatorPolicy(hasReductions ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        // A row may already be expanded although its reductions were not filled in; no further
        // expansion signal would come for it.
        if (pass.ended && item->data(0, kFilledRole).toBool() == false && item->isExpanded())
            fillReductions(item);
    }
}

// Adds a pass's reductions as child rows, once. Both the expansion signal and select call it, so
// it must put up with rows that are filled already and with rows that are not passes.
void CRunExplorer::fillReductions(QTreeWidgetItem* passItem) {
    if (passItem->data(0, kKindRole).toInt() != 1 || passItem->data(0, kFilledRole).toBool())
        return;
    const std::size_t index = passItem->data(0, kIndexRole).toULongLong();
    // Leaves before the filled flag is set, so a pass that is still running can be filled after it
    // has ended.
    if (index >= m_rec.passes.size() || !m_rec.passes[index].ended)
        return;
    passItem->setData(0, kFilledRole, true);
    const PassRecord& pass = m_rec.passes[index];
    QList<QTreeWidgetItem*> children;
    // A long pass lists its first reductions; Back and Forward reach the rest.
    constexpr std::size_t kMostListed = 2000;
    // With 5,000 reductions kept, 2,000 rows are listed and a last row says "3,000 more
    // reductions".
    const std::size_t listed = std::min(pass.reductionsKept, kMostListed);
    // All passes share one list of reductions, each owning a contiguous stretch of it. The child
    // at position n is reduction firstReduction + n, which select uses to find a row.
    for (std::size_t r = pass.firstReduction; r < pass.firstReduction + listed; ++r) {
        const ReductionRecord& red = m_rec.reductions[r];
        TextOptions options;
        options.showRenaming = false;
        const std::string redex = renderText(applied(*red.abstraction, *red.argument), options).text;
        const std::string result = renderText(*red.result, options).text;
        auto* child = new QTreeWidgetItem(
            {QStringLiteral("#%1  %2 \u2192 %3").arg(red.mark.reduction).arg(shortened(redex), shortened(result)),
             number(red.mark.step), QString(), number(red.result->fullSize)});
        child->setData(0, kKindRole, 2);
        child->setData(0, kIndexRole, static_cast<qulonglong>(r));
        child->setToolTip(0, QString::fromStdString(redex + "  \u2192  " + result).left(2000));
        for (int c = 1; c < 4; ++c)
            child->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        children << child;
    }
    if (listed < pass.reductionsKept) {
        auto* more = new QTreeWidgetItem({QStringLiteral("\u2026 %1 more reductions")
                                              .arg(number(static_cast<std::int64_t>(pass.reductionsKept - listed)))});
        // This row carries its pass's kind and index, so clicking it shows the term after the
        // pass.
        more->setData(0, kKindRole, 1);
        more->setData(0, kIndexRole, static_cast<qulonglong>(index));
        more->setForeground(0, QColor(0x6b, 0x72, 0x80));
        children << more;
    }
    passItem->addChildren(children);
}

// ---- the selection ----

std::vector<CRunExplorer::Selection> CRunExplorer::sequence() const {
    // The order in which Back and Forward walk: the program, then for each pass its reductions
    // followed by the term after it. With two reductions in the first pass and one in the second:
    // program, reduction 0, reduction 1, pass 0, reduction 2, pass 1.
    std::vector<Selection> order;
    if (m_rec.program)
        order.push_back({0, 0});
    for (std::size_t p = 0; p < m_rec.passes.size(); ++p) {
        const PassRecord& pass = m_rec.passes[p];
        for (std::size_t r = 0; r < pass.reductionsKept; ++r)
            order.push_back({2, pass.firstReduction + r});
        // A running pass contributes the reductions kept so far, but not yet its end term.
        if (pass.ended)
            order.push_back({1, p});
    }
    return order;
}

// Makes s the selection, moves the list to its row if there is one, and shows it. It leaves
// m_followLatest alone, since refresh calls it too; callers acting for the user clear that flag
// themselves.
void CRunExplorer::select(Selection s) {
    m_selection = s;
    QTreeWidgetItem* item = nullptr;
    if (s.kind == 0)
        item = m_passes->topLevelItem(0);
    if (s.kind == 1)
        item = m_passes->topLevelItem(static_cast<int>(s.index + 1));
    if (s.kind == 2) {
        for (std::size_t p = 0; p < m_rec.passes.size() && !item; ++p) {
            const PassRecord& pass = m_rec.passes[p];
            // Looks for the pass whose stretch holds the reduction. A pass from 10 with 5 kept
            // covers 10 to 14.
            if (s.index < pass.firstReduction || s.index >= pass.firstReduction + pass.reductionsKept)
                continue;
            QTreeWidgetItem* parent = m_passes->topLevelItem(static_cast<int>(p + 1));
            if (!parent)
                break;
            // The row must be filled before its child can be looked up. Filling it first also
            // means that the expansion signal finds nothing left to do.
            fillReductions(parent);
            parent->setExpanded(true);
            // Beyond the listed rows child returns null. The list then stays where it is, while
            // the reduction's text and picture are still shown.
            item = parent->child(static_cast<int>(s.index - pass.firstReduction));
        }
    }
    if (item) {
        // Moving the current row would otherwise reach the currentItemChanged handler, as if the
        // user had clicked it.
        const QSignalBlocker block(m_passes);
        m_passes->setCurrentItem(item);
        m_passes->scrollToItem(item);
    }
    showSelection();
}

void CRunExplorer::selectPass(int pass) {
    m_followLatest = false;
    // A pass number outside the recording is ignored, although following has ended by then.
    if (pass >= 0 && static_cast<std::size_t>(pass) < m_rec.passes.size())
        select({1, static_cast<std::size_t>(pass)});
}

void CRunExplorer::back() {
    m_followLatest = false;
    const std::vector<Selection> order = sequence();
    // Starts at 1, as the first item has no predecessor. A selection that is not in the sequence
    // matches nothing and stays as it is.
    for (std::size_t i = 1; i < order.size(); ++i)
        if (order[i].kind == m_selection.kind && order[i].index == m_selection.index)
            return select(order[i - 1]);
}

void CRunExplorer::forward() {
    m_followLatest = false;
    const std::vector<Selection> order = sequence();
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        if (order[i].kind == m_selection.kind && order[i].index == m_selection.index)
            return select(order[i + 1]);
}

// Draws the selection into the heading, value label, text and picture. It runs after each change
// of selection, of the Names or Redex switch, and of what is opened in the picture, so it starts
// from m_selection and m_rec each time.
void CRunExplorer::showSelection() {
    TermPtr shown;
    std::vector<std::pair<std::set<std::uint32_t>, const char*>> textMarks;
    std::set<std::uint32_t> pictureMarks;
    std::set<std::uint32_t> pictureOpened;
    QString heading, html;
    TextOptions options;
    options.useNames = m_namesAction->isChecked();
    auto named = [&](const TermSnapshot& term) { return markNames(term, m_rec.declarations); };
    m_chart->setSelected(m_selection.kind == 1 ? static_cast<int>(m_selection.index) : -1);
    // Hidden first, so a selection without a value does not keep the label of the one before.
    m_value->hide();
    // A value in green; for the run's result, why it has none in grey.
    auto showValue = [&](const TermSnapshot& term, bool runResult = false) {
        // Being broken off matters for the run's result alone. A term in the middle of a run is
        // decoded if it happens to be a value, and otherwise says nothing.
        const ResultValue read = decodeResult(term, runResult && m_rec.outcome == RunOutcome::BrokenOff);
        const std::string why = runResult ? read.reason() : std::string();
        if (!read.value && why.empty())
            return;
        m_value->setText(read.value ? QStringLiteral("= ") + QString::fromStdString(*read.value)
                                    : QStringLiteral("no value: ") + QString::fromStdString(why));
        m_value->setStyleSheet(read.value
                                   ? QStringLiteral("color:#1b5e20; background:#e3f3e6; border:1px solid "
                                                    "#a5d6a7; border-radius:8px; padding:1px 8px; font-weight:600")
                                   : QStringLiteral("color:#555c66; background:#eef0f3; border:1px solid "
                                                    "#c5cad3; border-radius:8px; padding:1px 8px"));
        m_value->show();
    };
    if (m_selection.kind == 0 && m_rec.program) {
        shown = m_rec.program;
        heading = headingHtml(QStringLiteral("Program"),
                              QStringLiteral("%1 nodes \u00b7 before the first pass").arg(number(shown->fullSize)));
        // options.names points into this vector, which ends with the branch. After the branches
        // the code may read options.useNames, but not names.
        const std::vector<std::string> names = named(*shown);
        options.names = &names;
        // Opened subterms are node numbers of the term now in the picture, so they apply just when
        // that is the term being written. For another term the same numbers would open unrelated
        // nodes.
        if (m_picture->term() == shown)
            options.expanded = &m_picture->opened();
        html = termHtml(*shown, options, {});
    } else if (m_selection.kind == 1 && m_selection.index < m_rec.passes.size()) {
        const PassRecord& pass = m_rec.passes[m_selection.index];
        shown = pass.term;
        // The term after a pass that replaced nothing is the run's result, unless the run was
        // broken off there.
        const bool runResult = pass.ended && !pass.end.replaced;
        const bool brokenOff = runResult && m_rec.outcome == RunOutcome::BrokenOff;
        heading = headingHtml(QStringLiteral("Pass %1 %2")
                                  .arg(pass.start.pass)
                                  .arg(!runResult  ? QStringLiteral("\u2013 the term after it")
                                       : brokenOff ? QStringLiteral("\u2013 where the run was broken off")
                                                   : QStringLiteral("\u2013 the run's result")),
                              QStringLiteral("steps %1\u2013%2 \u00b7 %3 reduction(s) \u00b7 %4 nodes")
                                  .arg(number(pass.start.steps + 1), number(pass.end.steps),
                                       number(pass.end.reductions - pass.start.reductions), number(pass.termSize)));
        if (shown) {
            const std::vector<std::string> names = named(*shown);
            options.names = &names;
            // Subterms opened in the picture are written out in the text too.
            if (m_picture->term() == shown)
                options.expanded = &m_picture->opened();
            html = termHtml(*shown, options, {});
            showValue(*shown, runResult);
        } else {
            html = QStringLiteral("<i>This pass's term was not kept.</i>");
        }
    } else if (m_selection.kind == 2 && m_selection.index < m_rec.reductions.size()) {
        const ReductionRecord& red = m_rec.reductions[m_selection.index];
        heading = headingHtml(QStringLiteral("Reduction %1").arg(number(red.mark.reduction)),
                              QStringLiteral("step %1 \u00b7 pass %2 \u00b7 the argument in yellow, where it goes in "
                                             "orange")
                                  .arg(number(red.mark.step))
                                  .arg(red.mark.pass));
        // One redex term per reduction, so that the picture keeps what was opened in it.
        if (m_redexOf != m_selection.index || !m_redex) {
            m_redex = std::make_shared<TermSnapshot>(applied(*red.abstraction, *red.argument));
            m_redexOf = m_selection.index;
        }
        const TermSnapshot& redex = *m_redex;
        // The abstraction is written out: its bound variables show where the argument goes.
        const std::set<std::uint32_t> abstractionOpen{1};
        std::set<std::uint32_t> bound;
        // boundOccurrences counts within the abstraction alone. The application in front moves
        // each node up by one, so occurrence 3 is node 4 of the redex.
        for (std::uint32_t i : boundOccurrences(*red.abstraction))
            bound.insert(i + 1);
        std::set<std::uint32_t> argument;
        // The argument fills the nodes from the application's right child to the application's
        // end. If the right child is node 5 and the end is 8, nodes 5, 6 and 7 are marked.
        for (std::uint32_t i = redex.right(0); i < redex.nodes[0].end; ++i)
            argument.insert(i);
        const std::set<std::uint32_t> copies = substitutedCopies(*red.abstraction, *red.result);
        const std::vector<std::string> redexNames = named(redex);
        const std::vector<std::string> resultNames = named(*red.result);
        // The argument's and the copies' own names would hide what moved.
        TextOptions redexOptions = options;
        redexOptions.names = &redexNames;
        redexOptions.expanded = &abstractionOpen;
        TextOptions resultOptions = options;
        resultOptions.names = &resultNames;
        html = QStringLiteral("<p style=\"margin:0; color:#6b7280\">Redex</p><p style=\"margin:0 0 10px 0\">") +
               termHtml(redex, redexOptions, {{bound, kBoundColour}, {argument, kArgumentColour}}) +
               QStringLiteral("</p><p style=\"margin:0; color:#6b7280\">Result</p><p style=\"margin:0\">") +
               termHtml(*red.result, resultOptions, {{copies, kArgumentColour}}) + QStringLiteral("</p>");
        showValue(*red.result);
        if (m_showRedex) {
            shown = m_redex;
            pictureOpened = abstractionOpen;
            pictureMarks = argument;
            // The picture takes a single set of marks, so the argument and the places it goes to
            // are joined here, unlike in the text, where they have separate colours.
            pictureMarks.insert(bound.begin(), bound.end());
        } else {
            shown = red.result;
            pictureMarks = copies;
        }
    } else {
        heading = headingHtml(QStringLiteral("Nothing recorded yet"),
                              QStringLiteral("Step pass or Execute (F5) records a run"));
    }
    m_heading->setText(heading);
    m_text->setHtml(QStringLiteral("<div style=\"font-family:'DejaVu Sans Mono',monospace\">") + html +
                    QStringLiteral("</div>"));
    std::vector<std::string> pictureNames;
    // Names are worked out again for the term in the picture, which for a reduction can be either
    // the redex or the result.
    if (shown && options.useNames)
        pictureNames = named(*shown);
    // Comes after the text has been written, because options.expanded pointed at the picture's own
    // set of opened nodes, which a new term may change. shown may be null when nothing is recorded
    // or a pass's term was not kept.
    m_picture->setTerm(shown, std::move(pictureNames), std::move(pictureMarks), std::move(pictureOpened));
    updateActions();
}

void CRunExplorer::updateActions() {
    CProjectBuild* build = buildOf(project());
    const bool paused = build && build->IsPaused();
    // An interpreter that is not paused means a run is going on. Step and Run are off then; with
    // no run they start one, and with a paused run they resume it.
    const bool busy = build && build->Interpreter() && !paused;
    m_stepAction->setEnabled(build && !busy && isVisible());
    m_runAction->setEnabled(build && !busy && isVisible());
    const std::vector<Selection> order = sequence();
    // An empty sequence counts as both start and end, which turns off both arrows.
    const bool atStart =
        order.empty() || (order.front().kind == m_selection.kind && order.front().index == m_selection.index);
    const bool atEnd =
        order.empty() || (order.back().kind == m_selection.kind && order.back().index == m_selection.index);
    m_backAction->setEnabled(!atStart);
    m_forwardAction->setEnabled(!atEnd);
    // The busy mark is kept on the button itself, so a refresh during a comparison does not enable
    // it again.
    m_compareButton->setEnabled(build != nullptr && m_compareButton->property("busy").toBool() == false);
}

// ---- stepping ----

void CRunExplorer::stepPass() {
    CProjectBuild* build = buildOf(project());
    if (!build)
        return;
    // Set before the run is resumed or started; a short pass could otherwise reach its boundary
    // with the old value and run on.
    m_stepping->store(true);
    if (build->IsPaused())
        build->Pause();  // resumes to the next pass's end
    else if (!build->Interpreter())
        build->Execute();
    refresh();
}

void CRunExplorer::runToEnd() {
    CProjectBuild* build = buildOf(project());
    if (!build)
        return;
    // Cleared before the run goes on, so that the next pass boundary does not pause it. A run that
    // is neither paused nor absent simply continues without stopping.
    m_stepping->store(false);
    // Pause works as a switch: called on a paused run it resumes it.
    if (build->IsPaused())
        build->Pause();
    else if (!build->Interpreter())
        build->Execute();
    refresh();
}

// ---- export and comparison ----

void CRunExplorer::exportPicture() {
    FileDialogRequest request;
    request.title = QStringLiteral("Export Picture");
    request.filter = QStringLiteral("SVG picture (*.svg)|*.svg|PNG image (*.png)|*.png||");
    request.defaultExtension = QStringLiteral("svg");
    request.fileMustExist = false;
    request.save = true;
    request.proposedName = QStringLiteral("term.svg");
    // No choice, or an empty one, means that the dialog was cancelled, and nothing is written.
    const std::optional<QString> chosen = chooseFile(request, this);
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = withDefaultExtension(*chosen, request.defaultExtension);
    // The ending of the final path decides the format, not the filter picked in the dialog.
    // "a.PNG" is written as PNG, and any ending other than .png gives SVG.
    const bool png = path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    const bool written = png ? m_picture->exportPng(path) : m_picture->exportSvg(path);
    // Stays in the status line until the next refresh writes the run's summary over it.
    m_status->setText(written ? QStringLiteral("Picture written to %1").arg(QFileInfo(path).fileName())
                              : QStringLiteral("The picture could not be written to %1").arg(path));
}

// Runs the compiled program twice on a worker thread and hands both results to showComparison on
// the UI thread. The busy mark keeps a second comparison from being started in between.
void CRunExplorer::compareStrategies() {
    CProjectBuild* build = buildOf(project());
    const QString path = build ? build->CompiledProgramPath() : QString();
    if (path.isEmpty()) {
        m_compareNote->setText(
            QStringLiteral("Open a lambda program (.lcp) of the workspace in the editor and compile "
                           "it first."));
        return;
    }
    // The property matters as well as setEnabled, because updateActions decides from it whether
    // the button may be used.
    m_compareButton->setProperty("busy", true);
    m_compareButton->setEnabled(false);
    m_compareNote->setText(QStringLiteral("Running %1 under both strategies\u2026").arg(QFileInfo(path).fileName()));
    QPointer<CRunExplorer> self(this);
    // The worker gets its own copy of the path and does not touch the window; the guarded pointer
    // is passed along and first tested on the UI thread.
    const std::string file = path.toStdString();
    try {
        WorkerThread::start(
            [self, file] {
                // Read once and used for both runs, so that a change of the settings in between
                // cannot make the comparison uneven.
                const RunOptions options =
                    runOptionsFromSettings([](const settings::Key& key) { return settings::read(key); },
                                           [](const settings::Key& key) { return settings::readUnsigned64(key); });
                // The two runs follow one another, so they do not compete for the processor and
                // distort each other's time.
                auto normal = std::make_shared<StrategyResult>(runStrategy(file, Strategy::NormalOrder, options));
                auto applicative =
                    std::make_shared<StrategyResult>(runStrategy(file, Strategy::ApplicativeOrder, options));
                // Shared pointers let the results outlive the worker's function until the UI
                // thread has shown them.
                onUiThread([self, normal, applicative] {
                    if (self)
                        self->showComparison(*normal, *applicative);
                });
            },
            {CInterpreter::kDefaultStackBytes, ThreadPriority::BelowNormal});
    } catch (...) {
        // Without a worker showComparison will not be called, so the busy mark has to be taken
        // back here or the button would stay off.
        m_compareButton->setProperty("busy", false);
        updateActions();
        m_compareNote->setText(QStringLiteral("The comparison could not be started."));
    }
}

void CRunExplorer::showCheck(const std::string& testFile, int line) {
    // When the checks page cannot show this place, the window is not brought up.
    if (!m_checks->showCheck(testFile, line))
        return;
    show();
    raise();
    m_pages->setCurrentWidget(m_checks);
}

void CRunExplorer::showComparison(const StrategyResult& normal, const StrategyResult& applicative) {
    // The mark has to go before updateActions, which reads it to enable the button.
    m_compareButton->setProperty("busy", false);
    updateActions();
    auto outcome = [](const StrategyResult& r) -> QString {
        // A failure message says more than the outcome and takes its place; simplified puts it on
        // one line for the cell.
        if (!r.failure.empty())
            return QString::fromStdString(r.failure).simplified();
        switch (r.outcome) {
        case RunOutcome::Finished: return QStringLiteral("finished");
        case RunOutcome::BrokenOff: return QStringLiteral("broken off at a limit");
        case RunOutcome::Failed: return QStringLiteral("failed");
        case RunOutcome::NotRun: return QStringLiteral("not run");
        }
        return {};
    };
    int column = 0;
    for (const StrategyResult* r : {&normal, &applicative}) {
        std::string result = "\u2013";
        if (r->result) {
            const std::vector<std::string> names = markNames(*r->result, r->declarations);
            TextOptions options;
            options.names = &names;
            result = renderText(*r->result, options).text;
        }
        // One cell for each row, in the order of the table's row labels. Times below a second are
        // shown in milliseconds: 0.0425 becomes "42.50 ms".
        const QStringList cells = {outcome(*r),
                                   number(r->steps),
                                   number(r->reductions),
                                   number(r->objects),
                                   r->seconds < 1 ? QStringLiteral("%1 ms").arg(r->seconds * 1000, 0, 'f', 2)
                                                  : QStringLiteral("%1 s").arg(r->seconds, 0, 'f', 2),
                                   r->value ? QString::fromStdString(*r->value) : QStringLiteral("\u2013"),
                                   QString::fromStdString(result).left(4000)};
        for (int row = 0; row < cells.size(); ++row) {
            auto* item = new QTableWidgetItem(cells[row]);
            item->setToolTip(cells[row].left(2000));
            if (row >= 1 && row <= 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns its items and deletes the one it replaces, so the bold type of an
            // earlier comparison goes with it.
            m_comparison->setItem(row, column, item);
        }
        ++column;
    }
    // The smaller count of each row stands out.
    const std::pair<double, double> rows[] =
        {{static_cast<double>(normal.steps), static_cast<double>(applicative.steps)},
         {static_cast<double>(normal.reductions), static_cast<double>(applicative.reductions)},
         {static_cast<double>(normal.objects), static_cast<double>(applicative.objects)},
         {normal.seconds, applicative.seconds}};
    for (int row = 1; row <= 4; ++row) {
        const auto [a, b] = rows[row - 1];
        // Equal values have no winner, so neither cell is marked. With 120 steps against 90, a < b
        // is false and column 1 is marked.
        if (a == b)
            continue;
        QTableWidgetItem* less = m_comparison->item(row, a < b ? 0 : 1);
        QFont bold = less->font();
        bold.setBold(true);
        less->setFont(bold);
        less->setForeground(QColor(0x1b, 0x5e, 0x20));
    }
    m_compareNote->setText(
        QStringLiteral("Each strategy ran on its own, with the step limit and the object budget of "
                       "the settings; time counts the passes alone."));
    // Sent after the table and the note are complete, so a listener finds the finished comparison.
    emit comparisonFinished();
}

// ---- installation ----

CRunExplorer* installRunExplorer(QMainWindow* frame, const QList<QMenu*>& viewMenus, QToolBar* bar) {
    // The main window becomes the parent and deletes the explorer; the returned pointer is not the
    // caller's to delete.
    auto* explorer = new CRunExplorer(frame);
    frame->addDockWidget(Qt::RightDockWidgetArea, explorer);
    explorer->hide();
    // Menus and tool bar share the dock's own toggle action, so its tick follows the window
    // however it is opened or closed, and the shortcut is set once.
    QAction* toggle = explorer->toggleViewAction();
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    for (QMenu* menu : viewMenus) {
        menu->addSeparator();
        menu->addAction(toggle);
    }
    // The tool bar is optional; without one the explorer is reached through the menus and the
    // shortcut.
    if (bar) {
        bar->addSeparator();
        bar->addAction(toggle);
    }
    QObject::connect(explorer, &QDockWidget::visibilityChanged, explorer, [frame, explorer](bool visible) {
        // A first showing without a saved place gets half the window.
        if (visible && !explorer->isFloating() && explorer->width() < frame->width() * 2 / 5)
            frame->resizeDocks({explorer}, {frame->width() / 2}, Qt::Horizontal);
    });
    // Captures nothing, so console lines get their tips whether or not the explorer is open or
    // still exists.
    CIoView::SetLineToolTip(
        [](const std::string& line, const std::vector<std::string>& after) { return decodedLineTip(line, after); });
    // The listener stays registered when the explorer is destroyed, hence the guarded pointer.
    QPointer<CRunExplorer> shown(explorer);
    setCheckLineListener([shown](const CheckPlace& place) {
        if (shown)
            shown->showCheck(place.testFile, place.line);
    });
    return explorer;
}

}  // namespace qel::explorer
