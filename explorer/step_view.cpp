// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/step_view.h"

#include "engine/leftmost_rewriter.h"
#include "explorer/model/term_layout.h"
#include "explorer/step_list.h"
#include "explorer/step_text.h"
#include "explorer/term_picture.h"
#include "platform/settings_store.h"

#include <QActionGroup>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <limits>
#include <utility>

namespace qel::explorer {

namespace {

// The marks' colours, light enough for black text on them.
const QColor kRedexColour(0xbf, 0xd4, 0xff);
const QColor kBoundColour(0xff, 0xc8, 0x8a);
// The argument before a step and its copies after it share this colour, so one can be followed
// into the other between the two texts and between the two pictures.
const QColor kArgumentColour(0xff, 0xee, 0x8c);
const QColor kResultColour(0xd4, 0xef, 0xd8);
const QColor kOtherRedexColour(0xe6, 0xdc, 0xff);

// How long one turn of Run to end steps before the window gets its turn.
constexpr int kRunSliceMs = 40;

// Gives rich text, so a label that shows it must be in a mode that reads it. The words are
// escaped, so a translation with an ampersand or an angle bracket still shows as plain text.
QString swatch(const QColor& colour, const QString& text) {
    return QStringLiteral("<span style=\"background:%1; color:#000\">&nbsp;%2&nbsp;</span>")
        .arg(colour.name(), text.toHtmlEscaped());
}

QString heading(const QString& title) { return QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()); }

// The nodes of the subterm at `root`.
std::vector<std::uint32_t> subterm(const TermSnapshot& term, std::uint32_t root) {
    std::vector<std::uint32_t> nodes;
    // Nodes lie parent first with a subterm in one unbroken run, so no walk is needed: root 3 with
    // end 7 gives 3, 4, 5 and 6.
    for (std::uint32_t i = root; i < term.nodes[root].end; ++i)
        nodes.push_back(i);
    return nodes;
}

// Named subterms that would hide `node`: those on its path from the root,
// and `node` itself unless only what is above it is asked for.
std::set<std::uint32_t> openedAround(const TermSnapshot& term, const std::vector<std::string>& names,
                                     std::uint32_t node, bool itself) {
    std::set<std::uint32_t> opened;
    // The path ends in the node itself, which is why dropping its last entry leaves just what is
    // above. With path 0, 4, 9 and names on 4 and 9, the result is 4 and 9 when itself is true,
    // and 4 alone when it is false.
    std::vector<std::uint32_t> path = pathTo(term, node);
    if (!itself && !path.empty())
        path.pop_back();
    // With Names off the vector is empty, so the size test has to come before names[n]; nothing is
    // opened then.
    for (std::uint32_t n : path)
        if (n < names.size() && !names[n].empty())
            opened.insert(n);
    return opened;
}

}  // namespace

// Builds the widgets first, then wires them, and calls afterChange last, because that fills the
// headings, texts, pictures and buttons and needs them to exist. Until setProgram brings a term
// there is no session, and the view shows its empty state.
StepView::StepView(QWidget* parent) : QWidget(parent), m_runTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("StepView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(buildToolBar());
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    m_summary->hide();
    layout->addWidget(m_summary);
    auto* legend = new QLabel(this);
    legend->setTextFormat(Qt::RichText);
    legend->setWordWrap(true);
    legend->setText(swatch(kRedexColour, tr("redex")) + QLatin1Char(' ') + swatch(kBoundColour, tr("its variable")) +
                    QLatin1Char(' ') + swatch(kArgumentColour, tr("argument and its copies")) + QLatin1Char(' ') +
                    swatch(kResultColour, tr("result")) + QLatin1Char(' ') +
                    swatch(kOtherRedexColour, tr("other redexes: click one to contract it")));
    layout->addWidget(legend);

    auto* split = new QSplitter(Qt::Horizontal, this);
    m_model = new StepList(this);
    // A widget made with a splitter as its parent becomes that splitter's next pane, so the order
    // of construction is the order on screen: the list left, the texts and pictures right.
    m_list = new QListView(split);
    m_list->setObjectName(QStringLiteral("StepList"));
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setAlternatingRowColors(true);
    // The two texts one under the other, the two pictures side by side
    // below them: terms are drawn taller than they are wide.
    auto* panes = new QSplitter(Qt::Vertical, split);
    panes->addWidget(buildPane(QStringLiteral("Before"), m_beforeHeading, m_beforeText));
    panes->addWidget(buildPane(QStringLiteral("After"), m_afterHeading, m_afterText));
    auto* pictures = new QSplitter(Qt::Horizontal, panes);
    m_beforePicture = buildPicture(QStringLiteral("Before"), pictures);
    m_afterPicture = buildPicture(QStringLiteral("After"), pictures);
    const int textHeight = m_beforeText->fontMetrics().lineSpacing() * 4 + 40;
    // Index 2 is the row of pictures, below the two text panes; it takes the extra height when the
    // window grows. The texts start at four lines plus 40 pixels, which is 108 for a line spacing
    // of 17.
    panes->setStretchFactor(2, 1);
    panes->setSizes({textHeight, textHeight, 500});
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({150, 500});
    layout->addWidget(split, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StepStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    // setModel gives the list a new selection model, so this connection has to come after it. A
    // row picked by the user and setCurrentIndex in afterChange both arrive here.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showSelected(); });
    // Only the term now can be stepped: its redexes are what a click picks.
    const auto pick = [this](std::uint32_t node) -> std::optional<std::uint32_t> {
        // Without a session selected gives nothing, so this test also guards the use of m_session
        // below. For a step already taken the answer is empty, and its text has nothing to click.
        const std::optional<Shown> shown = selected();
        if (!shown || !shown->next)
            return std::nullopt;
        return m_session->redexAround(node);
    };
    m_beforeText->setPicker(pick);
    connect(m_beforeText, &StepText::redexClicked, this, [this](std::uint32_t redex) { chooseAt(redex); });
    // True tells the picture that the click is used up; false lets it go on to open or close a
    // named subterm. pick is asked before chooseAt because chooseAt works on the session's current
    // term, whichever step is selected.
    m_beforePicture->setClickHandler([this, pick](std::uint32_t node) {
        const std::shared_ptr<const TermSnapshot>& term = m_beforePicture->term();
        // A click on a named box opens it, as it does in every picture.
        const std::vector<std::string> names = m_namesAction->isChecked() && term ? namesOf(*term) : std::vector<std::string>();
        if (node < names.size() && !names[node].empty() && !m_beforePicture->opened().count(node))
            return false;
        return pick(node) && chooseAt(node);
    });
    m_beforePicture->setHint([pick](std::uint32_t node) {
        return pick(node) ? tr("Click to contract the redex around this node") : QString();
    });
    // A zero interval fires once the event loop has dealt with what is waiting, so the slices of
    // runChunk alternate with clicks and painting.
    m_runTimer->setInterval(0);
    connect(m_runTimer, &QTimer::timeout, this, &StepView::runChunk);
    afterChange();
}

StepView::~StepView() = default;

QToolBar* StepView::buildToolBar() {
    m_bar = new QToolBar(this);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_stepAction = m_bar->addAction(tr("Step"), this, &StepView::step);
    m_stepAction->setToolTip(tr("Contract the leftmost-outermost redex"));
    m_tenAction = m_bar->addAction(tr("Step 10"), this, &StepView::stepTen);
    m_tenAction->setToolTip(tr("Take ten leftmost-outermost steps"));
    m_runAction = m_bar->addAction(tr("Run to end"), this, &StepView::runToEnd);
    m_runAction->setToolTip(tr("Step until the normal form or the step limit of the settings"));
    m_backAction = m_bar->addAction(tr("Back"), this, &StepView::back);
    m_backAction->setToolTip(tr("Undo the last step"));
    m_bar->addSeparator();
    // An action group is exclusive by default, so Tree and Diagram are not checked together, and
    // the handler can take whatever is not Tree for Diagram.
    auto* kinds = new QActionGroup(this);
    m_treeAction = m_bar->addAction(tr("Tree"));
    QAction* diagram = m_bar->addAction(tr("Diagram"));
    for (QAction* a : {m_treeAction, diagram}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    m_treeAction->setChecked(true);
    connect(kinds, &QActionGroup::triggered, this, [this](QAction* a) {
        const PictureKind kind = a == m_treeAction ? PictureKind::Tree : PictureKind::Diagram;
        m_beforePicture->setKind(kind);
        m_afterPicture->setKind(kind);
    });
    m_namesAction = m_bar->addAction(tr("Names"));
    m_namesAction->setCheckable(true);
    // Checked before toggled is connected: showSelected would otherwise run while the texts and
    // pictures are still null, as the tool bar is built before them.
    m_namesAction->setChecked(true);
    m_namesAction->setToolTip(tr("Show subterms equal to declarations by their names"));
    connect(m_namesAction, &QAction::toggled, this, [this] { showSelected(); });
    return m_bar;
}

// title and text refer to the caller's member pointers, which are set here. The pane starts
// without a parent; the splitter it is added to takes ownership.
QWidget* StepView::buildPane(const QString& name, QLabel*& title, StepText*& text) {
    auto* pane = new QWidget;
    pane->setObjectName(name + QStringLiteral("Pane"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    title = new QLabel(pane);
    title->setWordWrap(true);
    title->setTextFormat(Qt::RichText);
    layout->addWidget(title);
    text = new StepText(pane);
    text->setObjectName(name + QStringLiteral("Text"));
    text->setMinimumHeight(text->fontMetrics().lineSpacing() * 2 + 12);
    layout->addWidget(text, 1);
    return pane;
}

TermPicture* StepView::buildPicture(const QString& name, QWidget* parent) {
    auto* picture = new TermPicture(parent);
    picture->setObjectName(name + QStringLiteral("Picture"));
    // Replaces the picture's default words about selecting a pass, so a picture without a term
    // stays blank here.
    picture->setEmptyText({});
    picture->setCaption(name);
    return picture;
}

// ---- the program and the steps ----

void StepView::setProgram(TermPtr program, const std::vector<NamedTerm>& declarations) {
    // The program already set keeps its steps, and the declarations passed along with it are then
    // not taken over.
    if (program == m_program)
        return;
    // runChunk uses m_session without a null test, so the timer must be stopped before the session
    // is replaced or dropped.
    m_runTimer->stop();
    m_runLeft = 0;
    m_program = std::move(program);
    m_declarations = declarations;
    m_session = m_program ? std::make_unique<StepSession>(*m_program) : nullptr;
    // The list holds a plain pointer, so it has to get the new one before afterChange asks the
    // model for rows.
    m_model->setSession(m_session.get());
    afterChange();
    // Steps asked for before there was a program are made up for now. The count is cleared first,
    // so the next program does not repeat them; the largest 64-bit value stands for Run to end.
    if (m_session && m_pendingSteps > 0) {
        const std::uint64_t pending = std::exchange(m_pendingSteps, 0);
        if (pending == std::numeric_limits<std::uint64_t>::max())
            runToEnd();
        else
            takeSteps(pending);
    }
}

void StepView::setRunSummary(const QString& text) {
    m_summary->setText(text);
    m_summary->setVisible(!text.isEmpty());
}

void StepView::takeSteps(std::uint64_t count) {
    if (!m_session) {
        // A later request replaces an earlier one: Step and then Step 10 leaves 10 waiting, not
        // 11.
        m_pendingSteps = count;
        emit runWanted();
        return;
    }
    m_runTimer->stop();
    m_runLeft = 0;
    m_session->steps(count);
    afterChange();
}

void StepView::step() { takeSteps(1); }
void StepView::stepTen() { takeSteps(10); }

void StepView::runToEnd() {
    // While the timer runs, this same button is Stop. An active timer implies a session, since it
    // is started below the null test and stopped whenever the program changes.
    if (m_runTimer->isActive()) {
        m_runTimer->stop();
        m_runLeft = 0;
        afterChange(tr("Stopped after step %1.").arg(m_session->stepsTaken()));
        return;
    }
    if (!m_session) {
        m_pendingSteps = std::numeric_limits<std::uint64_t>::max();
        emit runWanted();
        return;
    }
    // The limit is read anew at each start and counts the steps of this run alone: with a limit of
    // 1000, a run begun after step 250 may go on to step 1250.
    m_runLeft = settings::readUnsigned64(settings::MaxSteps);
    m_runTimer->start();
    updateActions();
}

bool StepView::runningToEnd() const { return m_runTimer->isActive(); }

void StepView::runChunk() {
    QElapsedTimer slice;
    slice.start();
    bool stepped = true;
    // step comes last in the condition, so stepped turns false only when step itself refuses, not
    // when the time or the count runs out. The clock is read between steps; one long step can
    // overrun the slice.
    while (m_runLeft > 0 && slice.elapsed() < kRunSliceMs && (stepped = m_session->step()))
        --m_runLeft;
    // Steps left and none refused means that the slice is over: the timer stays on and the next
    // turn continues. With 3 left, three good steps end at 0 with stepped true, which is the
    // limit; a refusal after two ends with stepped false and no note.
    if (stepped && m_runLeft > 0) {
        afterChange();
        return;
    }
    // Stopped before afterChange, because updateActions reads the timer to choose between Stop and
    // Run to end.
    m_runTimer->stop();
    const bool limit = stepped;
    m_runLeft = 0;
    afterChange(limit ? tr("Stopped at the step limit of the settings, after step %1.").arg(m_session->stepsTaken())
                      : QString());
}

void StepView::back() {
    if (!m_session)
        return;
    m_runTimer->stop();
    m_runLeft = 0;
    m_session->back();
    afterChange();
}

bool StepView::chooseAt(std::uint32_t node) {
    if (!m_session || m_runTimer->isActive())
        return false;
    const std::optional<std::uint32_t> redex = m_session->redexAround(node);
    if (!redex)
        return false;
    // Worked out before choose, which changes the term and with it the redexes. The front of the
    // list is the redex that nextStep shows as the leftmost outermost.
    const bool leftmost = *redex == m_session->redexes().front();
    if (!m_session->choose(*redex))
        return false;
    afterChange(leftmost ? tr("Chosen by hand: the leftmost-outermost redex.") : QString(StepSession::kNotLeftmostNote));
    return true;
}

// ---- what is shown ----

void StepView::afterChange(const QString& note) {
    // The cached next step belongs to the old term and has to go first, since making a row current
    // can already call showSelected. The model is told of the change before it is asked for the
    // row.
    m_next.reset();
    m_model->changed();
    if (m_session)
        m_list->setCurrentIndex(m_model->index(m_model->nextRow()));
    // Called directly too, because the signal does not come when the current row stays the same or
    // there is no session.
    showSelected();
    m_list->scrollToBottom();
    QString status = note;
    // The first match wins: no session, then the caller's note, then the reason a term cannot be
    // stepped, then the normal form, and last the hint on clicking.
    if (!m_session)
        status = tr("Nothing to step yet: Step runs the program (as Execute, F5) while the explorer is open "
                    "and steps its term here.");
    else if (status.isEmpty() && !m_session->cannotStep().empty())
        status = QString::fromStdString(m_session->cannotStep());
    else if (status.isEmpty() && m_session->normalForm())
        status = tr("Normal form after %1 step(s).").arg(m_session->stepsTaken());
    else if (status.isEmpty())
        status = tr("The redex in blue is the leftmost outermost, which Step contracts; a click on another redex "
                    "of the term now contracts that one instead.");
    m_status->setText(status);
    updateActions();
}

std::optional<StepView::Shown> StepView::selected() {
    if (!m_session)
        return std::nullopt;
    // Without a current row the next step is meant. recordAt gives null for a row that is not a
    // step taken, which leads to nextStep.
    const int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : m_model->nextRow();
    if (const StepRecord* record = m_model->recordAt(row))
        return Shown{*record, false};
    return nextStep();
}

StepView::Shown StepView::nextStep() {
    // Contracting builds a whole new term, so the result is kept until afterChange; changing the
    // selection or Names reuses it.
    if (m_next)
        return *m_next;
    Shown shown;
    shown.next = true;
    shown.record.number = m_session->stepsTaken() + 1;
    shown.record.before = m_session->currentTerm();
    // In the normal form marks and after stay unset, so showBefore and showAfter ask normalForm
    // before they rely on them.
    if (!m_session->normalForm()) {
        const std::uint32_t redex = m_session->redexes().front();
        shown.record.marks = m_session->marks(redex);
        // What Step would make of it, unless the term is one it does not step.
        if (m_session->cannotStep().empty()) {
            engine::Contraction after = engine::contract(m_session->current(), redex);
            shown.record.after = std::make_shared<const TermSnapshot>(std::move(after.term));
            shown.record.result = after.result;
            shown.record.copies = std::move(after.copies);
        }
    }
    m_next = shown;
    return shown;
}

std::vector<std::string> StepView::namesOf(const TermSnapshot& term) const {
    if (!m_namesAction->isChecked())
        return {};
    return markNames(term, m_declarations);
}

void StepView::showSelected() {
    const std::optional<Shown> shown = selected();
    if (!shown) {
        m_beforeHeading->setText(heading(tr("Nothing to step yet")));
        m_afterHeading->setText({});
        m_beforeText->clearTerm(tr("The program's term appears here once a run has recorded it."));
        m_afterText->clearTerm({});
        m_beforePicture->setTerm(nullptr, {});
        m_afterPicture->setTerm(nullptr, {});
        return;
    }
    showBefore(*shown);
    showAfter(*shown);
}

void StepView::showBefore(const Shown& shown) {
    const StepRecord& r = shown.record;
    const TermSnapshot& term = *r.before;
    // A step taken had a redex; just the next one can find none.
    const bool hasRedex = !shown.next || !m_session->normalForm();
    const std::vector<std::string> names = namesOf(term);
    std::set<std::uint32_t> opened;
    std::vector<TextMark> marks;
    TermPicture::Tints tints;
    if (hasRedex) {
        // The redex and its abstraction may themselves equal declarations. Drawn as closed names
        // they would hide the parts marked below, so both are opened along with what is around
        // them.
        opened = openedAround(term, names, r.marks.redex, true);
        opened.insert(r.marks.abstraction);
        // Later tints replace earlier ones. The leftmost redex is in this list too and turns blue
        // below, and a redex inside the argument ends up in the argument's colour.
        if (shown.next)
            for (std::uint32_t other : m_session->redexes())
                tints[other] = kOtherRedexColour;
        marks = {{r.marks.redex, kRedexColour, true}, {r.marks.abstraction, kRedexColour, true}};
        tints[r.marks.redex] = kRedexColour;
        tints[r.marks.abstraction] = kRedexColour;
        for (std::uint32_t v : r.marks.boundOccurrences) {
            marks.push_back({v, kBoundColour});
            tints[v] = kBoundColour;
        }
        // One mark covers the argument's whole text, but a picture is tinted node by node, hence
        // the loop.
        marks.push_back({r.marks.argument, kArgumentColour});
        for (std::uint32_t n : subterm(term, r.marks.argument))
            tints[n] = kArgumentColour;
    }
    TextOptions options;
    options.useNames = m_namesAction->isChecked();
    // The options point at locals of this method, so they are good for the call to showTerm and no
    // longer.
    options.names = &names;
    options.expanded = &opened;
    m_beforeText->showTerm(r.before, options, marks, hasRedex ? r.marks.redex : 0);
    // The order matters: setTerm clears tints and focus when the term is new, so both are set
    // after it. For the same term it ignores opened, and what the user opened stays open.
    m_beforePicture->setTerm(r.before, names, {}, opened);
    m_beforePicture->setTints(std::move(tints));
    m_beforePicture->setFocus(hasRedex ? std::optional(r.marks.redex) : std::nullopt, kReadableNodes);

    QString title;
    if (!hasRedex)
        title = tr("Normal form: no redex is left");
    else if (shown.next)
        title = tr("Now \u2013 step %1 contracts the leftmost-outermost redex").arg(r.number);
    else
        title = tr("Before step %1%2")
                    .arg(r.number)
                    .arg(!r.handChosen  ? QString()
                         : r.leftmost   ? tr(", chosen by hand")
                                        : tr(", chosen by hand (not the leftmost outermost)"));
    m_beforeHeading->setText(heading(title));
}

void StepView::showAfter(const Shown& shown) {
    const StepRecord& r = shown.record;
    // No term after it means either that the normal form is reached or that the term cannot be
    // stepped; the text says which.
    if (!r.after) {
        m_afterHeading->setText(heading(tr("After")));
        m_afterText->clearTerm(shown.next && m_session->normalForm() ? tr("Nothing follows the normal form.")
                                                                     : QString::fromStdString(m_session->cannotStep()));
        m_afterPicture->setTerm(nullptr, {});
        return;
    }
    const TermSnapshot& term = *r.after;
    const std::vector<std::string> names = namesOf(term);
    // The result itself may stay closed under its name; just what lies above it is opened.
    const std::set<std::uint32_t> opened = openedAround(term, names, r.result, false);
    std::vector<TextMark> marks{{r.result, kResultColour}};
    TermPicture::Tints tints{{r.result, kResultColour}};
    // Copies come after the result, so their colour wins where they overlap, even when a copy is
    // the whole result. A variable that does not occur leaves no copies, and this loop does
    // nothing.
    for (std::uint32_t copy : r.copies) {
        marks.push_back({copy, kArgumentColour});
        for (std::uint32_t n : subterm(term, copy))
            tints[n] = kArgumentColour;
    }
    TextOptions options;
    options.useNames = m_namesAction->isChecked();
    options.names = &names;
    options.expanded = &opened;
    m_afterText->showTerm(r.after, options, marks, r.result);
    m_afterPicture->setTerm(r.after, names, {}, opened);
    m_afterPicture->setTints(std::move(tints));
    m_afterPicture->setFocus(r.result, kReadableNodes);
    m_afterHeading->setText(heading(shown.next ? tr("After it (what Step makes of it)") : tr("After step %1").arg(r.number)));
}

void StepView::updateActions() {
    const bool running = m_runTimer->isActive();
    // Without a session stepping stays enabled, because takeSteps and runToEnd then ask for a run
    // through runWanted.
    const bool canStep = !m_session || (!m_session->normalForm() && m_session->cannotStep().empty());
    m_stepAction->setEnabled(canStep && !running);
    m_tenAction->setEnabled(canStep && !running);
    m_runAction->setEnabled(canStep || running);
    m_runAction->setText(running ? tr("Stop") : tr("Run to end"));
    m_backAction->setEnabled(m_session && !m_session->history().empty());
}

QString StepView::statusText() const { return m_status->text(); }

QString stepsSummary(const Recording& run) {
    if (!run.program)
        return {};
    if (run.strategy != Strategy::LeftmostOutermost)
        return StepView::tr("The run went pass by pass (%1); here its program is stepped leftmost outermost, "
                            "one beta step at a time.")
            .arg(run.strategy == Strategy::NormalOrder ? StepView::tr("normal order")
                                                       : StepView::tr("applicative order"));
    // The test for no passes has to come before back, which needs at least one.
    if (run.running || run.passes.empty() || !run.passes.back().ended)
        return StepView::tr("The run (leftmost outermost) is going on.");
    const std::uint64_t steps = static_cast<std::uint64_t>(run.passes.back().end.steps);
    if (run.outcome == RunOutcome::Finished)
        return StepView::tr("The run (leftmost outermost) reached the normal form in %1 step(s).").arg(steps);
    return StepView::tr("The run (leftmost outermost) was broken off after %1 step(s).").arg(steps);
}

}  // namespace qel::explorer
