// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/cio_view.h"

#include "console/jump_message.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace {

// About one frame: writers may run far faster than anyone can read.
constexpr int kRefreshIntervalMs = 15;
const QColor kTextColour(0, 0, 0);
const QColor kHighlightColour(0, 0, 200);
const QColor kBackgroundColour(255, 255, 255);
const QColor kErrorColour(176, 0, 0);
const QColor kWarningColour(150, 84, 0);
const QColor kSelectionColour(181, 213, 255);
const QColor kEchoColour(28, 58, 133);

// The whole line is judged, not the part scrolled into view, so its colour holds while scrolling
// sideways. The echo test comes first: a typed line that reads like a compiler message keeps the
// echo colour.
QColor ColourOf(std::string_view line) {
    // What was typed into the evaluation line stands out from its answers.
    if (line.starts_with("> "))
        return kEchoColour;
    switch (qel::MessageKindOf(line)) {
    case qel::MessageKind::Error: return kErrorColour;
    case qel::MessageKind::Warning: return kWarningColour;
    case qel::MessageKind::Plain: break;
    }
    return kTextColour;
}

// Every stored line, the open current one last.
std::vector<std::string_view> AllLines(const qel::ConsoleText& text) {
    // A NUL ends each stored line but the open one, so the list is never empty: "ab", NUL, "c"
    // gives two lines, and a NUL at the very end gives an empty last one. Use the views only
    // inside the WithText call that supplied the text.
    std::vector<std::string_view> lines;
    std::string_view bytes = text.Bytes();
    for (;;) {
        const std::size_t end = bytes.find('\0');
        lines.push_back(bytes.substr(0, end));
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// Painting and hit testing place characters at multiples of charWidth, measured from one "0", so
// the font must be fixed-pitch.
QFont ConsoleFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

std::optional<qel::NavigationKey> NavigationKeyOf(int key) {
    switch (key) {
    case Qt::Key_PageUp: return qel::NavigationKey::PageUp;
    case Qt::Key_PageDown: return qel::NavigationKey::PageDown;
    case Qt::Key_End: return qel::NavigationKey::End;
    case Qt::Key_Home: return qel::NavigationKey::Home;
    case Qt::Key_Left: return qel::NavigationKey::Left;
    case Qt::Key_Up: return qel::NavigationKey::Up;
    case Qt::Key_Right: return qel::NavigationKey::Right;
    case Qt::Key_Down: return qel::NavigationKey::Down;
    default: return std::nullopt;
    }
}

std::optional<qel::ScrollRequest> ScrollRequestOf(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return qel::ScrollRequest::LineBack;
    case QAbstractSlider::SliderSingleStepAdd: return qel::ScrollRequest::LineForward;
    case QAbstractSlider::SliderPageStepSub: return qel::ScrollRequest::PageBack;
    case QAbstractSlider::SliderPageStepAdd: return qel::ScrollRequest::PageForward;
    case QAbstractSlider::SliderToMinimum: return qel::ScrollRequest::ToStart;
    case QAbstractSlider::SliderToMaximum: return qel::ScrollRequest::ToEnd;
    case QAbstractSlider::SliderMove: return qel::ScrollRequest::ThumbTrack;
    default: return std::nullopt;
    }
}

}  // namespace

// Runs in the constructor's initializer list, so a failed allocation is shown to the user and then
// rethrown: the view is never built without a channel.
std::shared_ptr<qel::ConsoleChannel> CIoView::MakeChannel() {
    try {
        return std::make_shared<qel::ConsoleChannel>();
    } catch (const std::bad_alloc&) {
        qel::Message box;
        box.text = QStringLiteral("Could not allocate/nconsole I/O buffer");
        box.caption = QStringLiteral("ERROR");
        qel::showMessage(box);
        throw;
    }
}

CIoView::CIoView(QWidget* parent) : QAbstractScrollArea(parent), channel(MakeChannel()), consoleFont(ConsoleFont()) {
    const QFontMetrics metrics(consoleFont);
    // These two divide pixel positions in PointAt and resizeEvent, so a font that reports 0 must
    // not yield 0 here.
    charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight = std::max(1, metrics.lineSpacing());

    setFont(consoleFont);
    viewport()->setFont(consoleFont);
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Base, kBackgroundColour);
    colours.setColor(QPalette::Text, kTextColour);
    viewport()->setPalette(colours);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    // actionTriggered comes from slider actions, not from setValue; valueChanged would also fire
    // when SyncScrollBars sets the bars, and feed the store its own position.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(qel::ScrollAxis::Vertical, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(qel::ScrollAxis::Horizontal, action); });

    refreshTimer.setSingleShot(true);
    connect(&refreshTimer, &QTimer::timeout, this, &CIoView::Refresh);
    sinceRefresh.start();

    // paintEvent and JumpToMessage do nothing while the text is inactive. The listener is set only
    // after the timer is connected and sinceRefresh is running, as writers may post refreshes from
    // then on.
    channel->WithText([](qel::ConsoleText& text) { text.SetActive(true); });
    channel->SetChangeListener([this] { RequestRefresh(); });
    SyncScrollBars();
}

// Writers are cut off first, so that none reaches this object while it is
// taken apart; refreshes they already posted die with the object.
CIoView::~CIoView() {
    channel->Detach();
    if (m_pWorkspace)
        m_pWorkspace->ConsoleDestroyed(this);
}

int CIoView::ConsolePrintf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = Handle().VConsolePrintf(format, args);
    va_end(args);
    return result;
}

// Any thread, under the console's lock: post at most one refresh at a time.
void CIoView::RequestRefresh() {
    // exchange returns the old value, so of many writers only the one that finds false posts; the
    // others rely on that pending refresh. The call is queued to this object's thread, where
    // widgets may be touched.
    if (!refreshPending.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { OnRefreshRequested(); }, Qt::QueuedConnection);
}

// Spaces the refreshes at least kRefreshIntervalMs apart: 5 ms after the last one the timer is set
// for the other 10, and 20 ms after it the refresh runs at once. refreshPending stays true during
// the wait, so writers post nothing more.
void CIoView::OnRefreshRequested() {
    if (refreshTimer.isActive())
        return;
    const qint64 elapsed = sinceRefresh.elapsed();
    if (elapsed >= kRefreshIntervalMs)
        Refresh();
    else
        refreshTimer.start(static_cast<int>(kRefreshIntervalMs - elapsed));
}

// Cleared before the store is read, so that a write after the read posts
// the next refresh.
void CIoView::Refresh() {
    refreshPending.store(false);
    sinceRefresh.restart();
    // Damage and bells are taken out under one lock and acted on after it, so that writers do not
    // wait for the widgets. Several bells since the last refresh make one beep.
    qel::Invalidation dirty;
    int bells = 0;
    channel->WithText([&](qel::ConsoleText& text) {
        dirty = text.TakeInvalidation();
        bells = text.TakeBells();
    });
    SyncScrollBars();
    // Otherwise rows 0 to lastRow are repainted: lastRow 2 covers the top margin and three rows. A
    // negative lastRow repaints nothing.
    if (dirty.whole)
        viewport()->update();
    else if (dirty.lastRow >= 0)
        viewport()->update(0, 0, viewport()->width(), kTopMargin + (dirty.lastRow + 1) * lineHeight);
    if (bells > 0)
        QApplication::beep();
}

// The store holds the scroll state; the bars only show it.  The horizontal
// bar ends at 67, so an offset beyond that shows the thumb at the end.
void CIoView::SyncScrollBars() {
    qel::ScrollRange vRange, hRange;
    int vPosition = 1, hPosition = 1, vPage = 1, hPage = 1;
    channel->WithText([&](const qel::ConsoleText& text) {
        vRange = text.VerticalRange();
        hRange = text.HorizontalRange();
        vPosition = text.VerticalPosition();
        hPosition = text.HorizontalPosition();
        vPage = text.VerticalPage();
        hPage = text.HorizontalPage();
    });
    QScrollBar* v = verticalScrollBar();
    // The range goes first, because a slider clamps its value to the range it has at that moment.
    v->setRange(vRange.minimum, vRange.maximum);
    v->setPageStep(std::max(1, vPage));
    v->setValue(vPosition);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(hRange.minimum, hRange.maximum);
    h->setPageStep(std::max(1, hPage));
    h->setValue(std::min(hPosition, hRange.maximum));
}

void CIoView::OnScrollAction(qel::ScrollAxis axis, int action) {
    const std::optional<qel::ScrollRequest> request = ScrollRequestOf(action);
    if (!request)
        return;
    QScrollBar* bar = axis == qel::ScrollAxis::Vertical ? verticalScrollBar() : horizontalScrollBar();
    int position = 0;
    const int moved = channel->WithText([&](qel::ConsoleText& text) {
        // When the signal arrives, the bar's sliderPosition has already moved but its value has
        // not. The store is given that position with the request and decides where the view really
        // goes; writing the outcome back to sliderPosition below makes the bar follow the store.
        const int delta = text.Scroll(axis, *request, bar->sliderPosition());
        position = axis == qel::ScrollAxis::Vertical ? text.VerticalPosition() : text.HorizontalPosition();
        if (delta != 0)
            text.TakeInvalidation();  // the whole window is repainted below
        return delta;
    });
    bar->setSliderPosition(std::min(position, bar->maximum()));
    if (moved != 0)
        viewport()->update();
}

// Scrolling is done by the store and the repaint; the bars' own value
// changes must not move the contents a second time.
void CIoView::scrollContentsBy(int, int) {}

// Copies the visible lines under the lock and draws after releasing it, so that writers wait only
// for the copying. An inactive console shows just its background.
void CIoView::paintEvent(QPaintEvent*) {
    bool active = false;
    int rows = 0, columns = 0, firstColumn = 0, topLine = 0;
    std::uint64_t change = 0;
    std::vector<std::string> lines;
    channel->WithText([&](const qel::ConsoleText& text) {
        active = text.IsActive();
        rows = text.VisibleRows() + 1;  // and the partly visible row below
        columns = text.VisibleColumns();
        firstColumn = text.FirstColumn();
        topLine = text.TopLine();
        change = text.ChangeCount();
        for (std::string_view line : text.VisibleLines(rows))
            lines.emplace_back(line);
    });
    if (!active)
        return;

    QPainter painter(viewport());
    painter.setFont(consoleFont);
    // Painted first, so that the text lies on top of the selection colour.
    PaintSelection(painter, topLine, firstColumn, lines);
    const int ascent = QFontMetrics(consoleFont).ascent();
    // The highlight lapses with the next change of the store, as its line number might then mean
    // another line.
    const bool highlight = highlightedLine >= 0 && change == highlightChange;
    // The two extra characters cover a column cut off by the right edge; the rest of a long line
    // is not drawn.
    const std::size_t maxChars = static_cast<std::size_t>(columns) + 2;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        // The minimum keeps substr within the line. With firstColumn 4, a line of 10 characters is
        // shown from index 4, while one of 3 gives an empty piece and is skipped.
        const std::size_t skipped = std::min(line.size(), static_cast<std::size_t>(firstColumn));
        const std::string shown = line.substr(skipped, maxChars);
        if (shown.empty())
            continue;
        const bool picked = highlight && topLine + static_cast<int>(row) == highlightedLine;
        painter.setPen(picked ? kHighlightColour : ColourOf(line));
        const int x = kLeftMargin + (static_cast<int>(skipped) - firstColumn) * charWidth;
        const int y = kTopMargin + static_cast<int>(row) * lineHeight + ascent;
        // Latin-1 turns each byte into one character, so a column on screen is a byte offset in
        // the line, as the selection code assumes.
        painter.drawText(x, y, QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())));
    }
}

void CIoView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Integer division counts only whole columns and rows; paintEvent adds the partly visible row
    // itself. The bars are synced after the store knows its new size, as the page sizes may depend
    // on it.
    const int columns = (viewport()->width() - kLeftMargin) / charWidth;
    const int rows = (viewport()->height() - kTopMargin) / lineHeight;
    channel->WithText([&](qel::ConsoleText& text) { text.SetVisibleSize(columns, rows); });
    SyncScrollBars();
}

int CIoView::PreferredHeight() const {
    // Measuring is tried again on each call until an enclosing QMdiArea is found; before that the
    // default is returned.
    if (!measuredPreferredHeight)
        MeasurePreferredHeight();
    return preferredHeight;
}

QSize CIoView::sizeHint() const { return {QAbstractScrollArea::sizeHint().width(), PreferredHeight()}; }

void CIoView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (!measuredPreferredHeight && MeasurePreferredHeight())
        updateGeometry();
}

// Measured once, as soon as the console sits in the area that holds the
// workspace windows; until then the default holds.
bool CIoView::MeasurePreferredHeight() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QMdiArea*>(w)) {
            // A third of the area plus 60 pixels: an area 600 high gives 260. The stored height
            // does not follow later resizes of the area.
            preferredHeight = area->viewport()->height() / 3 + 60;
            measuredPreferredHeight = true;
            return true;
        }
    }
    return false;
}

void CIoView::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<qel::NavigationKey> key = NavigationKeyOf(event->key())) {
        const bool moved = channel->WithText([&](qel::ConsoleText& text) {
            const bool changed = text.HandleKey(*key);
            if (changed)
                text.TakeInvalidation();  // the whole window is repainted below
            return changed;
        });
        SyncScrollBars();
        if (moved)
            viewport()->update();
        event->accept();
        return;
    }
    const QByteArray typed = event->text().toUtf8();
    if (typed.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    for (char c : typed) {
        const bool stored = channel->WithText([c](qel::ConsoleText& text) { return text.StoreTypedChar(c); });
        if (!stored)
            QApplication::beep();
    }
    event->accept();
}

void CIoView::mouseDoubleClickEvent(QMouseEvent* event) {
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    // selecting is not set here, so the release that ends the double-click returns early and does
    // not jump again.
    if (event->button() == Qt::LeftButton)
        JumpToMessage(qRound(event->position().y()));
}

// ---- selection and copy ----

QColor CIoView::ErrorColour() { return kErrorColour; }
QColor CIoView::WarningColour() { return kWarningColour; }

CIoView::TextPoint CIoView::PointAt(QPoint pos) const {
    int topLine = 0, firstColumn = 0;
    channel->WithText([&](const qel::ConsoleText& text) {
        topLine = text.TopLine();
        firstColumn = text.FirstColumn();
    });
    const int row = std::max(0, pos.y() - kTopMargin) / lineHeight;
    // Adding half a character rounds to the nearest gap between characters: with charWidth 8, 3
    // pixels past the margin give column 0 and 5 give column 1. Line and column count from the
    // start of the store, not of the view, and may lie past the end of the text; SelectedText
    // clamps them.
    const int column = std::max(0, pos.x() - kLeftMargin + charWidth / 2) / charWidth;
    return {topLine + row, firstColumn + column};
}

bool CIoView::HasSelection() const { return selectionAnchor != selectionEnd; }

void CIoView::PaintSelection(QPainter& painter, int topLine, int firstColumn,
                             const std::vector<std::string>& lines) const {
    if (!HasSelection())
        return;
    const TextPoint from = std::min(selectionAnchor, selectionEnd);
    const TextPoint to = std::max(selectionAnchor, selectionEnd);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const int line = topLine + static_cast<int>(row);
        if (line < from.line || line > to.line)
            continue;
        const int start = line == from.line ? from.column : 0;
        // A selection that goes on past a line covers its line break too.
        const int end = line == to.line ? to.column : static_cast<int>(lines[row].size()) + 1;
        const int x = kLeftMargin + (start - firstColumn) * charWidth;
        // A selection that starts past the end of a line gets no width there: start 12 in a line
        // of 5, whose end is 6, yields 0.
        const int width = std::max(0, end - start) * charWidth;
        painter.fillRect(x, kTopMargin + static_cast<int>(row) * lineHeight, width, lineHeight, kSelectionColour);
    }
}

std::string CIoView::SelectedText() const {
    if (!HasSelection())
        return {};
    const TextPoint from = std::min(selectionAnchor, selectionEnd);
    const TextPoint to = std::max(selectionAnchor, selectionEnd);
    return channel->WithText([&](const qel::ConsoleText& text) {
        const std::vector<std::string_view> lines = AllLines(text);
        std::string copied;
        for (int line = from.line; line <= to.line && line < static_cast<int>(lines.size()); ++line) {
            const std::string_view whole = lines[static_cast<std::size_t>(line)];
            const std::size_t start = line == from.line ? std::min<std::size_t>(from.column, whole.size()) : 0;
            const std::size_t end = line == to.line ? std::min<std::size_t>(to.column, whole.size()) : whole.size();
            if (line != from.line)
                copied += '\n';
            if (end > start)
                copied += whole.substr(start, end - start);
        }
        return copied;
    });
}

void CIoView::SelectAll() {
    channel->WithText([&](const qel::ConsoleText& text) {
        const std::vector<std::string_view> lines = AllLines(text);
        selectionAnchor = {0, 0};
        // AllLines returns at least one line, so back() is valid; an empty store makes both ends
        // equal, which is no selection.
        selectionEnd = {static_cast<int>(lines.size()) - 1, static_cast<int>(lines.back().size())};
    });
    viewport()->update();
    emit selectionChanged();
}

void CIoView::CopySelection() const {
    const std::string text = SelectedText();
    // The clipboard keeps its old contents when the selection holds no text.
    if (!text.empty())
        QApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void CIoView::mousePressEvent(QMouseEvent* event) {
    QAbstractScrollArea::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Both ends start at the same point, so a press without a drag leaves HasSelection false,
    // which the release takes as a click.
    selectionAnchor = selectionEnd = PointAt(event->position().toPoint());
    selecting = true;
    viewport()->update();
    emit selectionChanged();
}

void CIoView::mouseMoveEvent(QMouseEvent* event) {
    QAbstractScrollArea::mouseMoveEvent(event);
    if (!selecting)
        return;
    selectionEnd = PointAt(event->position().toPoint());
    viewport()->update();
}

// A click that selected nothing on a compiler message that names a file
// jumps to it, as a double-click does.
void CIoView::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !selecting)
        return;
    selecting = false;
    selectionEnd = PointAt(event->position().toPoint());
    emit selectionChanged();
    if (HasSelection())
        return;
    // The same row formula as in JumpToMessage, so the message tested here is the one jumped to.
    const int row = std::max(0, qRound(event->position().y()) - kTopMargin - 1) / lineHeight;
    std::string message;
    channel->WithText([&](const qel::ConsoleText& text) { text.LineAtRow(row, message); });
    const std::optional<qel::JumpMessage> jump = qel::ParseJumpMessage(message);
    // Stricter than the double-click, so that a single click on ordinary output does not move the
    // editor's caret.
    if (jump && jump->hasFileName && !jump->fileName.empty() && qel::MessageKindOf(message) != qel::MessageKind::Plain)
        JumpToMessage(qRound(event->position().y()));
}

void CIoView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("&Copy\tCtrl+C"), this, [this] { CopySelection(); });
    copy->setEnabled(HasSelection());
    menu.addAction(QStringLiteral("Select &All\tCtrl+A"), this, [this] { SelectAll(); });
    menu.exec(event->globalPos());
}

namespace {
// One function serves all views and is built on first use, so it can be set before any view
// exists.
CIoView::LineToolTip& lineToolTip() {
    static CIoView::LineToolTip tip;
    return tip;
}
}  // namespace

void CIoView::SetLineToolTip(LineToolTip tip) { lineToolTip() = std::move(tip); }

namespace {
CIoView::LineJump& lineJump() {
    static CIoView::LineJump jump;
    return jump;
}

// The whole lines of the stored text down to the stored line `last`, the
// parts of a wrapped line joined (the last one up to `last`).
std::vector<std::string> wholeLinesUpTo(std::string_view bytes, int last) {
    std::vector<std::string> lines(1);
    int row = 0;
    for (std::size_t start = 0; row <= last && start <= bytes.size(); ++row) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view part = bytes.substr(start, end - start);
        lines.back() += part;
        // A part of exactly kWrapColumn bytes is taken to go on in the next stored line; any other
        // length ends the line. Testing row < last keeps an empty line from being added after the
        // last one, and start <= bytes.size() above lets an empty open line count as a row.
        if (part.size() != qel::ConsoleText::kWrapColumn && row < last)
            lines.emplace_back();
        start = end + 1;
    }
    return lines;
}
}  // namespace

void CIoView::SetLineJump(LineJump jump) { lineJump() = std::move(jump); }

// Joins the parts of the line shown at row, going back no further than the first visible row, and,
// if after is given, the lines below it too. For a row outside the text it returns false and
// leaves line and after as they were.
bool CIoView::WholeLineAtRow(int row, std::string& line, std::vector<std::string>* after) const {
    bool found = false;
    channel->WithText([&](qel::ConsoleText& text) {
        // The lines after may reach far below the screen: then to the end.
        const int rows = after ? std::numeric_limits<int>::max() : std::max(row + 1, text.VisibleRows() + 2);
        const std::vector<std::string_view> lines = text.VisibleLines(rows);
        if (row < 0 || row >= static_cast<int>(lines.size()))
            return;
        auto wrapped = [](std::string_view l) { return l.size() == qel::ConsoleText::kWrapColumn; };
        std::size_t i = static_cast<std::size_t>(row);
        while (i > 0 && wrapped(lines[i - 1]))
            --i;
        line.clear();
        for (; i < lines.size(); ++i) {
            line += lines[i];
            if (!wrapped(lines[i]))
                break;
        }
        found = true;
        if (!after)
            return;
        after->clear();
        bool continued = false;
        // ++i steps past the last part of the line itself. The count limit applies only where a
        // new line would start, so the last joined line still gets its remaining parts.
        for (++i; i < lines.size() && (continued || after->size() < kLinesAfter); ++i) {
            if (!continued)
                after->emplace_back();
            std::string& next = after->back();
            // The cap is on the joined line: once next holds kLineAfterBytes, the subtraction
            // gives 0 and nothing is added. The minimum keeps the unsigned result from wrapping
            // round.
            next.append(lines[i].substr(0, kLineAfterBytes - std::min(next.size(), kLineAfterBytes)));
            continued = wrapped(lines[i]);
        }
    });
    return found;
}

bool CIoView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !lineToolTip())
        return QAbstractScrollArea::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int y = help->pos().y();
    std::string line;
    QString tip;
    std::vector<std::string> after;
    if (y >= 0 && WholeLineAtRow(std::max(0, y - kTopMargin - 1) / lineHeight, line, &after))
        tip = lineToolTip()(line, after);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

// A compiler message names a file and a position; the workspace opens the
// file and puts the editor's caret there.
void CIoView::JumpToMessage(int y) {
    bool active = false, found = false;
    int topLine = 0;
    std::uint64_t change = 0;
    std::string message;
    const int row = std::max(0, y - kTopMargin - 1) / lineHeight;
    std::vector<std::string> linesAbove;
    // One lock covers all these reads, so topLine, change and message describe the same state. The
    // view first scrolls sideways to the start to show the message from its beginning, and change
    // is read after that.
    channel->WithText([&](qel::ConsoleText& text) {
        active = text.IsActive();
        if (!active)
            return;
        text.Scroll(qel::ScrollAxis::Horizontal, qel::ScrollRequest::ToStart);
        text.TakeInvalidation();
        topLine = text.TopLine();
        change = text.ChangeCount();
        found = text.LineAtRow(row, message);
        if (found && lineJump())
            linesAbove = wholeLinesUpTo(text.Bytes(), topLine + row);
    });
    if (!active)
        return;
    SyncScrollBars();
    // update() only schedules the paint, so the highlight set below shows in it.
    viewport()->update();
    if (!found)
        return;
    // The installed function sees the whole lines down to this one and goes first; the single
    // stored line is parsed only when there is no such function or it finds nothing.
    std::optional<qel::JumpMessage> jump = lineJump() ? lineJump()(linesAbove) : std::nullopt;
    if (!jump)
        jump = qel::ParseJumpMessage(message);
    if (!jump)
        return;
    highlightedLine = topLine + row;
    highlightChange = change;
    if (!jump->hasFileName)
        return;
    qel::ConsoleWorkspace* workspace = m_pWorkspace;
    if (!workspace)
        return;
    const QString fileName = QString::fromLatin1(jump->fileName.data(), static_cast<qsizetype>(jump->fileName.size()));
    // An empty name opens no file, yet the status text and the position are still passed on. The
    // file is opened first, so that the position is sent after it.
    if (!fileName.isEmpty())
        workspace->ShowFileInEditor(fileName);
    workspace->SetEditorStatusText(fileName);
    workspace->GoToPosition(jump->line, jump->column);
}

void CIoView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    if (m_pWorkspace)
        m_pWorkspace->OnViewActivated(qel::ViewKind::Console);
}

// Output stops the moment the console is asked to close.
void CIoView::closeEvent(QCloseEvent* event) {
    QApplication::beep();
    // An inactive store also makes paintEvent and JumpToMessage return early; the channel itself
    // is detached only in the destructor.
    channel->WithText([](qel::ConsoleText& text) { text.SetActive(false); });
    QAbstractScrollArea::closeEvent(event);
}
