#include "explorer/run_explorer.h"

#include "runs/project_build.h"
#include "console/cio_view.h"
#include "explorer/model/decoder.h"
#include "explorer/pass_chart.h"
#include "explorer/term_picture.h"
#include "platform/file_dialog.h"
#include "platform/frame.h"
#include "platform/settings_store.h"
#include "platform/win_app.h"
#include "platform/worker_thread.h"
#include "engine/interpreter.h"
#include "resources/resource_ids.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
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

constexpr int kKindRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kFilledRole = Qt::UserRole + 2;
constexpr int kShortText = 90;

// Highlight colours of the term text: the redex's bound occurrences, the
// argument, and its copies in the result.
const char* const kBoundColour = "#ffd8a8";
const char* const kArgumentColour = "#fff1a6";
const char* const kNameColour = "#1b5e20";

QString number(std::int64_t value) { return QLocale(QLocale::English).toString(static_cast<qlonglong>(value)); }

QString shortened(const std::string& text) {
    QString out = QString::fromStdString(text);
    if (out.size() > kShortText) out = out.left(kShortText - 1) + QChar(0x2026);
    return out;
}

// The term text as HTML: nodes in `marks` on their colour, declaration
// names in green.
QString termHtml(const TermSnapshot& term, const TextOptions& options,
                 const std::vector<std::pair<std::set<std::uint32_t>, const char*>>& marks) {
    const TermText rendered = renderText(term, options);
    std::vector<const char*> colour(rendered.text.size(), nullptr);
    std::vector<bool> named(rendered.text.size(), false);
    for (const auto& [nodes, tint] : marks)
        for (std::uint32_t node : nodes) {
            const auto [begin, end] = rendered.spans[node];
            for (std::uint32_t k = begin; k < end && k < colour.size(); ++k) colour[k] = tint;
        }
    if (options.useNames && options.names)
        for (std::size_t i = 0; i < term.nodes.size(); ++i) {
            const auto [begin, end] = rendered.spans[i];
            if (!(*options.names)[i].empty() && !(options.expanded && options.expanded->count(i)) && end > begin &&
                end - begin == (*options.names)[i].size() &&
                rendered.text.compare(begin, end - begin, (*options.names)[i]) == 0)
                for (std::uint32_t k = begin; k < end; ++k) named[k] = true;
        }
    QString html;
    std::size_t k = 0;
    while (k < rendered.text.size()) {
        std::size_t next = k + 1;
        while (next < rendered.text.size() && colour[next] == colour[k] && named[next] == named[k]) ++next;
        QString piece = QString::fromUtf8(rendered.text.data() + k, static_cast<qsizetype>(next - k)).toHtmlEscaped();
        if (named[k]) piece = QStringLiteral("<b style=\"color:%1\">%2</b>").arg(QLatin1String(kNameColour), piece);
        if (colour[k]) piece = QStringLiteral("<span style=\"background:%1\">%2</span>").arg(QLatin1String(colour[k]), piece);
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
    for (int size : {16, 20, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        renderer.render(&p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString headingHtml(const QString& title, const QString& details) {
    return QStringLiteral("<b>%1</b><br><span style=\"color:#6b7280\">%2</span>")
        .arg(title.toHtmlEscaped(), details.toHtmlEscaped());
}

CProjectBuild* buildOf(CProject* project) {
    auto* build = dynamic_cast<CBuildProject*>(project);
    return build ? &build->Build() : nullptr;
}

}  // namespace

QString decodedLineTip(const std::string& line) {
    const std::optional<TermSnapshot> term = parseTerm(line);
    if (!term) return {};
    const std::optional<std::string> value = decode(*term);
    return value ? QStringLiteral("= ") + QString::fromStdString(*value) : QString();
}

CRunExplorer::CRunExplorer(CMDIFrameWnd* frame)
    : QDockWidget(QStringLiteral("Run Explorer"), frame), frame_(frame),
      stepping_(std::make_shared<std::atomic<bool>>(false)) {
    setObjectName(QStringLiteral("RunExplorer"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);
    buildToolBar();
    layout->addWidget(bar_);
    pages_ = new QTabWidget(body);
    pages_->setDocumentMode(true);
    pages_->addTab(buildRunPage(), QStringLiteral("Passes and reductions"));
    pages_->addTab(buildComparePage(), QStringLiteral("Compare strategies"));
    layout->addWidget(pages_, 1);
    status_ = new QLabel(body);
    status_->setObjectName(QStringLiteral("ExplorerStatus"));
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("color:#555c66; padding:2px 4px"));
    layout->addWidget(status_);
    setWidget(body);
    toggleViewAction()->setText(QStringLiteral("Run &Explorer"));
    toggleViewAction()->setIcon(explorerIcon());
    toggleViewAction()->setToolTip(QStringLiteral("Show or hide the run explorer"));
    toggleViewAction()->setStatusTip(QStringLiteral("Show or hide the run explorer: passes, reductions and term pictures"));
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // A closed explorer steps no run: a paused run then goes on when resumed.
        if (!visible && isHidden()) stepping_->store(false);
        updateActions();
    });
    auto* timer = new QTimer(this);
    timer->setInterval(400);
    connect(timer, &QTimer::timeout, this, [this] { updateActions(); });
    timer->start();
    refresh();
}

CRunExplorer::~CRunExplorer() = default;

void CRunExplorer::buildToolBar() {
    bar_ = new QToolBar(this);
    bar_->setIconSize(QSize(16, 16));
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    stepAction_ = bar_->addAction(QStringLiteral("Step pass"), this, [this] { stepPass(); });
    stepAction_->setToolTip(QStringLiteral("Run the program to the end of its next pass, then pause"));
    runAction_ = bar_->addAction(QStringLiteral("Run to end"), this, [this] { runToEnd(); });
    runAction_->setToolTip(QStringLiteral("Let the run finish (starts it when none is going on)"));
    bar_->addSeparator();
    backAction_ = bar_->addAction(QStringLiteral("\u25c0"), this, [this] { back(); });
    backAction_->setToolTip(QStringLiteral("Back to the previous recorded pass or reduction (Alt+Left)"));
    backAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    forwardAction_ = bar_->addAction(QStringLiteral("\u25b6"), this, [this] { forward(); });
    forwardAction_->setToolTip(QStringLiteral("Forward to the next recorded pass or reduction (Alt+Right)"));
    forwardAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    bar_->addSeparator();
    auto* kinds = new QActionGroup(this);
    treeAction_ = bar_->addAction(QStringLiteral("Tree"));
    diagramAction_ = bar_->addAction(QStringLiteral("Diagram"));
    for (QAction* a : {treeAction_, diagramAction_}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    treeAction_->setChecked(true);
    connect(kinds, &QActionGroup::triggered, this, [this](QAction* a) {
        picture_->setKind(a == treeAction_ ? PictureKind::Tree : PictureKind::Diagram);
    });
    namesAction_ = bar_->addAction(QStringLiteral("Names"));
    namesAction_->setCheckable(true);
    namesAction_->setChecked(true);
    namesAction_->setToolTip(QStringLiteral("Show subterms equal to declarations by their names"));
    connect(namesAction_, &QAction::toggled, this, [this] { showSelection(); });
    redexAction_ = bar_->addAction(QStringLiteral("Redex"));
    redexAction_->setCheckable(true);
    redexAction_->setToolTip(QStringLiteral("Draw a reduction's redex instead of its result"));
    connect(redexAction_, &QAction::toggled, this, [this](bool on) {
        showRedex_ = on;
        showSelection();
    });
    bar_->addSeparator();
    bar_->addAction(QStringLiteral("Fit"), this, [this] { picture_->fitToView(); });
    bar_->addAction(QStringLiteral("Export\u2026"), this, [this] { exportPicture(); });
}

QWidget* CRunExplorer::buildRunPage() {
    auto* split = new QSplitter(Qt::Horizontal);
    auto* left = new QSplitter(Qt::Vertical, split);
    passes_ = new QTreeWidget(left);
    passes_->setObjectName(QStringLiteral("PassList"));
    passes_->setHeaderLabels({QStringLiteral("Pass"), QStringLiteral("Steps"), QStringLiteral("Reductions"),
                              QStringLiteral("Size")});
    passes_->setRootIsDecorated(true);
    passes_->setUniformRowHeights(true);
    passes_->setAlternatingRowColors(true);
    passes_->header()->setStretchLastSection(false);
    passes_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c) passes_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    connect(passes_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillReductions(item); });
    connect(passes_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        Selection s{item->data(0, kKindRole).toInt(), static_cast<std::size_t>(item->data(0, kIndexRole).toULongLong())};
        if (s.kind != selection_.kind || s.index != selection_.index) {
            followLatest_ = false;
            selection_ = s;
            showSelection();
        }
    });
    chart_ = new PassChart(left);
    connect(chart_, &PassChart::passClicked, this, [this](int pass) { selectPass(pass); });
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 1);

    auto* right = new QSplitter(Qt::Vertical, split);
    auto* textPane = new QWidget(right);
    auto* textLayout = new QVBoxLayout(textPane);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    auto* headingRow = new QHBoxLayout;
    heading_ = new QLabel(textPane);
    heading_->setObjectName(QStringLiteral("TermHeading"));
    heading_->setTextFormat(Qt::RichText);
    heading_->setStyleSheet(QStringLiteral("padding:2px"));
    value_ = new QLabel(textPane);
    value_->setObjectName(QStringLiteral("DecodedValue"));
    value_->setStyleSheet(QStringLiteral(
        "color:#1b5e20; background:#e3f3e6; border:1px solid #a5d6a7; border-radius:8px; padding:1px 8px; "
        "font-weight:600"));
    headingRow->addWidget(heading_, 1);
    headingRow->addWidget(value_);
    textLayout->addLayout(headingRow);
    text_ = new QTextBrowser(textPane);
    text_->setObjectName(QStringLiteral("TermText"));
    text_->setOpenLinks(false);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    text_->setFont(mono);
    textLayout->addWidget(text_, 1);
    picture_ = new TermPicture(right);
    connect(picture_, &TermPicture::openedOrClosed, this, [this] { showSelection(); });
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 3);
    right->setSizes({170, 510});
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({310, 470});
    passes_->setMinimumWidth(230);
    return split;
}

QWidget* CRunExplorer::buildComparePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    compareButton_ = new QPushButton(QStringLiteral("Compare normal and applicative order"), page);
    compareButton_->setObjectName(QStringLiteral("CompareButton"));
    connect(compareButton_, &QPushButton::clicked, this, [this] { compareStrategies(); });
    compareNote_ = new QLabel(QStringLiteral("Runs the workspace's program under both strategies, quietly: nothing "
                                             "goes to the console or the output file.  The step limit and the "
                                             "object budget of the settings hold for each run."),
                              page);
    compareNote_->setWordWrap(true);
    compareNote_->setStyleSheet(QStringLiteral("color:#555c66"));
    comparison_ = new QTableWidget(7, 2, page);
    comparison_->setObjectName(QStringLiteral("ComparisonTable"));
    comparison_->setHorizontalHeaderLabels({QStringLiteral("Normal order"), QStringLiteral("Applicative order")});
    comparison_->setVerticalHeaderLabels({QStringLiteral("Outcome"), QStringLiteral("Steps"), QStringLiteral("Reductions"),
                                          QStringLiteral("Objects"), QStringLiteral("Time"), QStringLiteral("Value"),
                                          QStringLiteral("Result")});
    comparison_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    comparison_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    comparison_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    comparison_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    compareNote_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    comparison_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    comparison_->setWordWrap(true);
    layout->addWidget(compareButton_, 0, Qt::AlignLeft);
    layout->addWidget(compareNote_);
    layout->addWidget(comparison_);
    layout->addStretch(1);
    return page;
}

// ---- following the workspace and its runs ----

void CRunExplorer::followWorkspace(CProject* project) {
    if (project == project_.data()) return;
    project_ = project;
    if (CProjectBuild* build = buildOf(project)) {
        QPointer<CRunExplorer> self(this);
        build->SetRunObserver([self, project]() -> std::shared_ptr<RunHost> {
            // With the explorer closed runs are not observed at all.
            if (!self || !self->isVisible()) return nullptr;
            return self->startRecording(project);
        });
        if (watched_.insert(project).second)
            connect(project, &QObject::destroyed, this, [this, project] {
                recorders_.erase(project);
                watched_.erase(project);
            });
    }
    auto found = recorders_.find(project);
    recorder_ = found != recorders_.end() ? found->second : nullptr;
    selection_ = {};
    redex_.reset();
    passes_->clear();
    refresh();
}

std::shared_ptr<RunHost> CRunExplorer::startRecording(CProject* project) {
    auto recorder = std::make_shared<RunRecorder>();
    recorder->setNormalOrder(settings::read(settings::NormalOrder) != 0);
    QPointer<CRunExplorer> self(this);
    recorder->changed = [self] {
        onUiThread([self] {
            if (self) self->scheduleRefresh();
        });
    };
    CProjectBuild* build = buildOf(project);
    std::function<void()> pause = build ? build->PauseHandle() : std::function<void()>();
    recorder->betweenPasses = [stepping = stepping_, pause](const engine::PassMark&) {
        if (stepping->load() && pause) pause();
    };
    recorders_[project] = recorder;
    if (project == project_.data()) {
        recorder_ = recorder;
        followLatest_ = true;
        selection_ = {};
        redex_.reset();
        passes_->clear();
        scheduleRefresh();
    }
    return recorder;
}

void CRunExplorer::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(60, this, [this] {
        refreshQueued_ = false;
        refresh();
    });
}

void CRunExplorer::refresh() {
    rec_ = recorder_ ? recorder_->recording() : Recording{};
    rebuildList();
    std::vector<PassPoint> points;
    for (const PassRecord& pass : rec_.passes)
        if (pass.ended) points.push_back({pass.termSize, pass.end.reductions - pass.start.reductions});
    chart_->setPasses(std::move(points));
    std::size_t ended = 0;
    while (ended < rec_.passes.size() && rec_.passes[ended].ended) ++ended;
    if ((selection_.kind < 0 || followLatest_) && ended > 0) {
        if (selection_.kind != 1 || selection_.index != ended - 1) select({1, ended - 1});
    } else if (selection_.kind < 0 && rec_.program) {
        select({0, 0});
    }
    QString status;
    if (!recorder_) {
        status = QStringLiteral("No run recorded for this workspace yet: \u201cStep pass\u201d or Execute (F5) "
                                "records one while the explorer is open.");
    } else {
        const std::int64_t reductions = rec_.passes.empty() ? 0 : rec_.passes.back().end.reductions;
        status = QStringLiteral("%1 \u00b7 %2 pass(es) \u00b7 %3 reduction(s), %4 kept \u00b7 %5 MB of terms")
                     .arg(rec_.normalOrder ? QStringLiteral("Normal order") : QStringLiteral("Applicative order"))
                     .arg(rec_.passes.size())
                     .arg(number(reductions))
                     .arg(number(static_cast<std::int64_t>(rec_.reductions.size())))
                     .arg(static_cast<double>(rec_.bytesKept) / (1 << 20), 0, 'f', 1);
        if (rec_.running) {
            CProjectBuild* build = buildOf(project());
            status += build && build->IsPaused() ? QStringLiteral(" \u00b7 paused between passes")
                                                 : QStringLiteral(" \u00b7 running");
        } else if (rec_.outcome) {
            switch (*rec_.outcome) {
            case RunOutcome::Finished: status += QStringLiteral(" \u00b7 finished"); break;
            case RunOutcome::BrokenOff: status += QStringLiteral(" \u00b7 broken off"); break;
            case RunOutcome::Failed: status += QStringLiteral(" \u00b7 failed"); break;
            case RunOutcome::NotRun: status += QStringLiteral(" \u00b7 not run"); break;
            }
        }
        if (!rec_.stoppedKeeping.empty())
            status += QStringLiteral("<br><span style=\"color:#a15c00\">%1</span>")
                          .arg(QString::fromStdString(rec_.stoppedKeeping).toHtmlEscaped());
    }
    status_->setText(status);
    updateActions();
}

void CRunExplorer::rebuildList() {
    if (!rec_.program && rec_.passes.empty()) {
        passes_->clear();
        return;
    }
    if (passes_->topLevelItemCount() == 0) {
        auto* program = new QTreeWidgetItem(passes_, {QStringLiteral("Program"), QString(), QString(),
                                                      rec_.program ? number(rec_.program->fullSize) : QString()});
        program->setData(0, kKindRole, 0);
        program->setData(0, kIndexRole, 0);
    }
    // A pass is listed once it has ended (a paused run holds at the start of the next).
    for (std::size_t i = 0; i < rec_.passes.size() && rec_.passes[i].ended; ++i) {
        const PassRecord& pass = rec_.passes[i];
        QTreeWidgetItem* item = passes_->topLevelItem(static_cast<int>(i + 1));
        if (!item) {
            item = new QTreeWidgetItem(passes_);
            item->setData(0, kKindRole, 1);
            item->setData(0, kIndexRole, static_cast<qulonglong>(i));
        }
        const bool last = pass.ended && !pass.end.replaced;
        item->setText(0, QStringLiteral("Pass %1%2").arg(pass.start.pass).arg(last ? QStringLiteral(" \u2013 result") : QString()));
        item->setText(1, pass.ended ? number(pass.end.steps) : QStringLiteral("\u2026"));
        item->setText(2, pass.ended ? number(pass.end.reductions - pass.start.reductions) : QString());
        item->setText(3, pass.ended ? number(pass.termSize) : QString());
        for (int c = 1; c < 4; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        const bool hasReductions = pass.ended && pass.reductionsKept > 0;
        item->setChildIndicatorPolicy(hasReductions ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        if (pass.ended && item->data(0, kFilledRole).toBool() == false && item->isExpanded()) fillReductions(item);
    }
}

void CRunExplorer::fillReductions(QTreeWidgetItem* passItem) {
    if (passItem->data(0, kKindRole).toInt() != 1 || passItem->data(0, kFilledRole).toBool()) return;
    const std::size_t index = passItem->data(0, kIndexRole).toULongLong();
    if (index >= rec_.passes.size() || !rec_.passes[index].ended) return;
    passItem->setData(0, kFilledRole, true);
    const PassRecord& pass = rec_.passes[index];
    QList<QTreeWidgetItem*> children;
    // A long pass lists its first reductions; Back and Forward reach the rest.
    constexpr std::size_t kMostListed = 2000;
    const std::size_t listed = std::min(pass.reductionsKept, kMostListed);
    for (std::size_t r = pass.firstReduction; r < pass.firstReduction + listed; ++r) {
        const ReductionRecord& red = rec_.reductions[r];
        TextOptions options;
        options.showRenaming = false;
        const std::string redex = renderText(applied(*red.abstraction, *red.argument), options).text;
        const std::string result = renderText(*red.result, options).text;
        auto* child = new QTreeWidgetItem({QStringLiteral("#%1  %2 \u2192 %3")
                                               .arg(red.mark.reduction)
                                               .arg(shortened(redex), shortened(result)),
                                           number(red.mark.step), QString(), number(red.result->fullSize)});
        child->setData(0, kKindRole, 2);
        child->setData(0, kIndexRole, static_cast<qulonglong>(r));
        child->setToolTip(0, QString::fromStdString(redex + "  \u2192  " + result).left(2000));
        for (int c = 1; c < 4; ++c) child->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        children << child;
    }
    if (listed < pass.reductionsKept) {
        auto* more = new QTreeWidgetItem(
            {QStringLiteral("\u2026 %1 more reductions").arg(number(static_cast<std::int64_t>(pass.reductionsKept - listed)))});
        more->setData(0, kKindRole, 1);
        more->setData(0, kIndexRole, static_cast<qulonglong>(index));
        more->setForeground(0, QColor(0x6b, 0x72, 0x80));
        children << more;
    }
    passItem->addChildren(children);
}

// ---- the selection ----

std::vector<CRunExplorer::Selection> CRunExplorer::sequence() const {
    std::vector<Selection> order;
    if (rec_.program) order.push_back({0, 0});
    for (std::size_t p = 0; p < rec_.passes.size(); ++p) {
        const PassRecord& pass = rec_.passes[p];
        for (std::size_t r = 0; r < pass.reductionsKept; ++r) order.push_back({2, pass.firstReduction + r});
        if (pass.ended) order.push_back({1, p});
    }
    return order;
}

void CRunExplorer::select(Selection s) {
    selection_ = s;
    QTreeWidgetItem* item = nullptr;
    if (s.kind == 0) item = passes_->topLevelItem(0);
    if (s.kind == 1) item = passes_->topLevelItem(static_cast<int>(s.index + 1));
    if (s.kind == 2) {
        for (std::size_t p = 0; p < rec_.passes.size() && !item; ++p) {
            const PassRecord& pass = rec_.passes[p];
            if (s.index < pass.firstReduction || s.index >= pass.firstReduction + pass.reductionsKept) continue;
            QTreeWidgetItem* parent = passes_->topLevelItem(static_cast<int>(p + 1));
            if (!parent) break;
            fillReductions(parent);
            parent->setExpanded(true);
            item = parent->child(static_cast<int>(s.index - pass.firstReduction));
        }
    }
    if (item) {
        const QSignalBlocker block(passes_);
        passes_->setCurrentItem(item);
        passes_->scrollToItem(item);
    }
    showSelection();
}

void CRunExplorer::selectPass(int pass) {
    followLatest_ = false;
    if (pass >= 0 && static_cast<std::size_t>(pass) < rec_.passes.size()) select({1, static_cast<std::size_t>(pass)});
}

void CRunExplorer::back() {
    followLatest_ = false;
    const std::vector<Selection> order = sequence();
    for (std::size_t i = 1; i < order.size(); ++i)
        if (order[i].kind == selection_.kind && order[i].index == selection_.index) return select(order[i - 1]);
}

void CRunExplorer::forward() {
    followLatest_ = false;
    const std::vector<Selection> order = sequence();
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        if (order[i].kind == selection_.kind && order[i].index == selection_.index) return select(order[i + 1]);
}

void CRunExplorer::showSelection() {
    TermPtr shown;
    std::vector<std::pair<std::set<std::uint32_t>, const char*>> textMarks;
    std::set<std::uint32_t> pictureMarks;
    std::set<std::uint32_t> pictureOpened;
    QString heading, html;
    TextOptions options;
    options.useNames = namesAction_->isChecked();
    auto named = [&](const TermSnapshot& term) { return markNames(term, rec_.declarations); };
    chart_->setSelected(selection_.kind == 1 ? static_cast<int>(selection_.index) : -1);
    value_->hide();
    auto showValue = [&](const TermSnapshot& term) {
        if (const std::optional<std::string> value = decode(term)) {
            value_->setText(QStringLiteral("= ") + QString::fromStdString(*value));
            value_->show();
        }
    };
    if (selection_.kind == 0 && rec_.program) {
        shown = rec_.program;
        heading = headingHtml(QStringLiteral("Program"), QStringLiteral("%1 nodes \u00b7 before the first pass").arg(number(shown->fullSize)));
        const std::vector<std::string> names = named(*shown);
        options.names = &names;
        if (picture_->term() == shown) options.expanded = &picture_->opened();
        html = termHtml(*shown, options, {});
    } else if (selection_.kind == 1 && selection_.index < rec_.passes.size()) {
        const PassRecord& pass = rec_.passes[selection_.index];
        shown = pass.term;
        heading = headingHtml(
            QStringLiteral("Pass %1 %2").arg(pass.start.pass).arg(pass.end.replaced ? QStringLiteral("\u2013 the term after it")
                                                                                   : QStringLiteral("\u2013 the run's result")),
            QStringLiteral("steps %1\u2013%2 \u00b7 %3 reduction(s) \u00b7 %4 nodes")
                .arg(number(pass.start.steps + 1), number(pass.end.steps),
                     number(pass.end.reductions - pass.start.reductions), number(pass.termSize)));
        if (shown) {
            const std::vector<std::string> names = named(*shown);
            options.names = &names;
            // Subterms opened in the picture are written out in the text too.
            if (picture_->term() == shown) options.expanded = &picture_->opened();
            html = termHtml(*shown, options, {});
            showValue(*shown);
        } else {
            html = QStringLiteral("<i>This pass's term was not kept.</i>");
        }
    } else if (selection_.kind == 2 && selection_.index < rec_.reductions.size()) {
        const ReductionRecord& red = rec_.reductions[selection_.index];
        heading = headingHtml(QStringLiteral("Reduction %1").arg(number(red.mark.reduction)),
                              QStringLiteral("step %1 \u00b7 pass %2 \u00b7 the argument in yellow, where it goes in "
                                             "orange")
                                  .arg(number(red.mark.step))
                                  .arg(red.mark.pass));
        // One redex term per reduction, so that the picture keeps what was opened in it.
        if (redexOf_ != selection_.index || !redex_) {
            redex_ = std::make_shared<TermSnapshot>(applied(*red.abstraction, *red.argument));
            redexOf_ = selection_.index;
        }
        const TermSnapshot& redex = *redex_;
        // The abstraction is written out: its bound variables show where the argument goes.
        const std::set<std::uint32_t> abstractionOpen{1};
        std::set<std::uint32_t> bound;
        for (std::uint32_t i : boundOccurrences(*red.abstraction)) bound.insert(i + 1);
        std::set<std::uint32_t> argument;
        for (std::uint32_t i = redex.right(0); i < redex.nodes[0].end; ++i) argument.insert(i);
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
        if (showRedex_) {
            shown = redex_;
            pictureOpened = abstractionOpen;
            pictureMarks = argument;
            pictureMarks.insert(bound.begin(), bound.end());
        } else {
            shown = red.result;
            pictureMarks = copies;
        }
    } else {
        heading = headingHtml(QStringLiteral("Nothing recorded yet"), QStringLiteral("Step pass or Execute (F5) records a run"));
    }
    heading_->setText(heading);
    text_->setHtml(QStringLiteral("<div style=\"font-family:'DejaVu Sans Mono',monospace\">") + html +
                   QStringLiteral("</div>"));
    std::vector<std::string> pictureNames;
    if (shown && options.useNames) pictureNames = named(*shown);
    picture_->setTerm(shown, std::move(pictureNames), std::move(pictureMarks), std::move(pictureOpened));
    updateActions();
}

void CRunExplorer::updateActions() {
    CProjectBuild* build = buildOf(project());
    const bool paused = build && build->IsPaused();
    const bool busy = build && build->Interpreter() && !paused;
    stepAction_->setEnabled(build && !busy && isVisible());
    runAction_->setEnabled(build && !busy && isVisible());
    const std::vector<Selection> order = sequence();
    const bool atStart = order.empty() || (order.front().kind == selection_.kind && order.front().index == selection_.index);
    const bool atEnd = order.empty() || (order.back().kind == selection_.kind && order.back().index == selection_.index);
    backAction_->setEnabled(!atStart);
    forwardAction_->setEnabled(!atEnd);
    compareButton_->setEnabled(build != nullptr && compareButton_->property("busy").toBool() == false);
}

// ---- stepping ----

void CRunExplorer::stepPass() {
    CProjectBuild* build = buildOf(project());
    if (!build) return;
    stepping_->store(true);
    if (build->IsPaused())
        project()->OnCommand(res::ID_PAUSE);  // resumes to the next pass's end
    else if (!build->Interpreter())
        project()->OnCommand(res::ID_EXECUTE);
    refresh();
}

void CRunExplorer::runToEnd() {
    CProjectBuild* build = buildOf(project());
    if (!build) return;
    stepping_->store(false);
    if (build->IsPaused())
        project()->OnCommand(res::ID_PAUSE);
    else if (!build->Interpreter())
        project()->OnCommand(res::ID_EXECUTE);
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
    const std::optional<QString> chosen = chooseFile(request, this);
    if (!chosen || chosen->isEmpty()) return;
    const QString path = withDefaultExtension(*chosen, request.defaultExtension);
    const bool png = path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    const bool written = png ? picture_->exportPng(path) : picture_->exportSvg(path);
    status_->setText(written ? QStringLiteral("Picture written to %1").arg(QFileInfo(path).fileName())
                             : QStringLiteral("The picture could not be written to %1").arg(path));
}

void CRunExplorer::compareStrategies() {
    CProjectBuild* build = buildOf(project());
    const QString path = build ? build->CompiledProgramPath() : QString();
    if (path.isEmpty()) {
        compareNote_->setText(QStringLiteral("Open a lambda program (.lcp) of the workspace in the editor and compile "
                                             "it first."));
        return;
    }
    compareButton_->setProperty("busy", true);
    compareButton_->setEnabled(false);
    compareNote_->setText(QStringLiteral("Running %1 under both strategies\u2026").arg(QFileInfo(path).fileName()));
    QPointer<CRunExplorer> self(this);
    const std::string file = path.toStdString();
    try {
        WorkerThread::start(
            [self, file] {
                const SettingReader read = [](const settings::Key& key) { return settings::read(key); };
                auto normal = std::make_shared<StrategyResult>(runStrategy(file, true, read));
                auto applicative = std::make_shared<StrategyResult>(runStrategy(file, false, read));
                onUiThread([self, normal, applicative] {
                    if (self) self->showComparison(*normal, *applicative);
                });
            },
            {CInterpreter::kDefaultStackBytes, ThreadPriority::BelowNormal});
    } catch (...) {
        compareButton_->setProperty("busy", false);
        compareNote_->setText(QStringLiteral("The comparison could not be started."));
    }
}

void CRunExplorer::showComparison(const StrategyResult& normal, const StrategyResult& applicative) {
    compareButton_->setProperty("busy", false);
    updateActions();
    auto outcome = [](const StrategyResult& r) -> QString {
        if (!r.failure.empty()) return QString::fromStdString(r.failure).simplified();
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
        const QStringList cells = {outcome(*r), number(r->steps), number(r->reductions), number(r->objects),
                                   r->seconds < 1 ? QStringLiteral("%1 ms").arg(r->seconds * 1000, 0, 'f', 2)
                                                  : QStringLiteral("%1 s").arg(r->seconds, 0, 'f', 2),
                                   r->value ? QString::fromStdString(*r->value) : QStringLiteral("\u2013"),
                                   QString::fromStdString(result).left(4000)};
        for (int row = 0; row < cells.size(); ++row) {
            auto* item = new QTableWidgetItem(cells[row]);
            item->setToolTip(cells[row].left(2000));
            if (row >= 1 && row <= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            comparison_->setItem(row, column, item);
        }
        ++column;
    }
    // The smaller count of each row stands out.
    const std::pair<double, double> rows[] = {
        {static_cast<double>(normal.steps), static_cast<double>(applicative.steps)},
        {static_cast<double>(normal.reductions), static_cast<double>(applicative.reductions)},
        {static_cast<double>(normal.objects), static_cast<double>(applicative.objects)},
        {normal.seconds, applicative.seconds}};
    for (int row = 1; row <= 4; ++row) {
        const auto [a, b] = rows[row - 1];
        if (a == b) continue;
        QTableWidgetItem* less = comparison_->item(row, a < b ? 0 : 1);
        QFont bold = less->font();
        bold.setBold(true);
        less->setFont(bold);
        less->setForeground(QColor(0x1b, 0x5e, 0x20));
    }
    compareNote_->setText(QStringLiteral("Each strategy ran on its own, with the step limit and the object budget of "
                                         "the settings; time counts the passes alone."));
    emit comparisonFinished();
}

// ---- installation ----

CRunExplorer* installRunExplorer(CMDIFrameWnd* frame, const QList<QMenu*>& viewMenus, QToolBar* bar) {
    auto* explorer = new CRunExplorer(frame);
    frame->addDockWidget(Qt::RightDockWidgetArea, explorer);
    explorer->hide();
    QAction* toggle = explorer->toggleViewAction();
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    for (QMenu* menu : viewMenus) {
        menu->addSeparator();
        menu->addAction(toggle);
    }
    if (bar) {
        bar->addSeparator();
        bar->addAction(toggle);
    }
    QObject::connect(frame, &CMDIFrameWnd::activeChildChanged, explorer, [frame, explorer] {
        if (auto* project = dynamic_cast<CProject*>(frame->GetActiveDocument())) explorer->followWorkspace(project);
    });
    QObject::connect(explorer, &QDockWidget::visibilityChanged, explorer, [frame, explorer](bool visible) {
        // A first showing without a saved place gets half the window.
        if (visible && !explorer->isFloating() && explorer->width() < frame->width() * 2 / 5)
            frame->resizeDocks({explorer}, {frame->width() / 2}, Qt::Horizontal);
    });
    CIoView::SetLineToolTip([](const std::string& line) { return decodedLineTip(line); });
    return explorer;
}

}  // namespace qel::explorer
