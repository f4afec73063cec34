// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/check_comparison.h"

#include "explorer/model/decoder.h"
#include "runs/check_session.h"
#include "runs/checks/term_match.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <cstring>

namespace qel::explorer {

namespace {

// Where the two sides part, on both.
const char* const kDifferenceColour = "#ffd0d0";

// Turns UTF-8 text into HTML-escaped text, so that a "<" or "&" in a term, check or file name
// shows as itself once it is joined into rich text.
QString plain(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// The check's text after its relation: the expected term or value.
std::string expectedPart(const CheckedItem& item) {
    // " = " cannot match inside " == ", since it needs a blank right after its first equals sign.
    const char* relation = item.relation == vrk::CheckRelation::Value ? " == " : " = ";
    const std::size_t at = item.text.find(relation);
    // The first occurrence counts: "f x = y" has the relation at 3, so the text from 3 + 3 = 6 on,
    // "y", is returned. Without the relation the result is empty, and the title ends after its
    // lead words.
    return at == std::string::npos ? std::string() : item.text.substr(at + std::strlen(relation));
}

// The nodes of the subterm at `root`.
std::set<std::uint32_t> subtermOf(const TermSnapshot& term, std::uint32_t root) {
    // A subterm's nodes lie in one run from its root up to, but not including, the root's `end`:
    // root 2 with end 5 gives {2, 3, 4}. A root outside the term gives the empty set, which marks
    // nothing.
    std::set<std::uint32_t> nodes;
    if (root < term.nodes.size())
        for (std::uint32_t i = root; i < term.nodes[root].end; ++i)
            nodes.insert(i);
    return nodes;
}

// The term as text with the subterm at `marked` (when there is one) on its
// colour.
QString termHtml(const TermSnapshot& term, std::optional<std::uint32_t> marked) {
    const TermText rendered = renderText(term);
    // `spans` is indexed by node number; a mark that has no span leaves the whole text uncoloured.
    if (!marked || *marked >= rendered.spans.size())
        return plain(rendered.text);
    const auto [begin, end] = rendered.spans[*marked];
    // The text is cut first and each piece escaped afterwards, because the span counts positions
    // in the raw text and escaping lengthens it ("<" becomes four characters). `arg` works on the
    // opening tag alone, so a "%1" within the term is left as it is.
    return plain(rendered.text.substr(0, begin)) +
           QStringLiteral("<span style=\"background:%1; color:#000\">").arg(QLatin1String(kDifferenceColour)) +
           plain(rendered.text.substr(begin, end - begin)) + QStringLiteral("</span>") +
           plain(rendered.text.substr(end));
}

// Escapes its text itself, so callers pass it plain; text that went through `plain` before would
// show its escapes.
QString note(const QString& text) {
    return QStringLiteral("<i style=\"color:#6b7280\">%1</i>").arg(text.toHtmlEscaped());
}

QString expectedTitle(const CheckedItem& item) {
    switch (item.relation) {
    case vrk::CheckRelation::Equal:
        return QStringLiteral("Expected: the normal form of ") + QString::fromStdString(expectedPart(item));
    case vrk::CheckRelation::Value:
        return QStringLiteral("Expected: the value ") + QString::fromStdString(expectedPart(item));
    case vrk::CheckRelation::Diverges: return QStringLiteral("Expected: no normal form");
    }
    return {};
}

// Looks for the term first: `gotNormalForm` only chooses between titles when there is a term to
// show.
QString gotTitle(const CheckedItem& item) {
    if (!item.result.got)
        return QStringLiteral("Got: no term");
    return item.result.gotNormalForm ? QStringLiteral("Got: the normal form")
                                     : QStringLiteral("Got: no normal form; the term where the run ended");
}

// What stands on the expected side without a term.
QString missingExpected(const CheckedItem& item) {
    // `show` asks for this text with each check, but it is displayed only if the result holds no
    // expected term. For Equal, `gotNormalForm` tells which side stopped the comparison: the
    // expected term when it is true, the checked term when it is false.
    switch (item.relation) {
    case vrk::CheckRelation::Diverges: return QStringLiteral("Any term that has no normal form within the limits.");
    case vrk::CheckRelation::Value: return QStringLiteral("The value's term is too large to show.");
    case vrk::CheckRelation::Equal:
        return item.result.gotNormalForm ? QStringLiteral("The expected term gave no normal form.")
                                         : QStringLiteral("Not run: the checked term gave no normal form.");
    }
    return {};
}

}  // namespace

CheckComparison::CheckComparison(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    m_failures = new QComboBox(this);
    m_failures->setObjectName(QStringLiteral("FailedChecks"));
    // Keeps a long check text from setting the width of the box, and so of the page.
    m_failures->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The list leaves out passed checks, so a row is not an index into the report; the row's data
    // holds that index. With check 0 passed and 1 and 2 failed, row 0 carries 1. The index is
    // negative when no row is chosen.
    connect(m_failures, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_report || index < 0)
            return;
        const auto at = static_cast<std::size_t>(m_failures->itemData(index).toULongLong());
        if (at < m_report->checks.size())
            show(&m_report->checks[at]);
    });
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("CheckHeading"));
    m_heading->setTextFormat(Qt::RichText);
    m_heading->setWordWrap(true);
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_heading->setStyleSheet(QStringLiteral("padding:2px"));
    layout->addWidget(m_failures);
    layout->addWidget(m_heading);
    auto* sides = new QSplitter(Qt::Horizontal, this);
    m_expected = buildSide(QStringLiteral("Expected"), sides);
    m_got = buildSide(QStringLiteral("Got"), sides);
    // The splitter shares out its room in proportion to these numbers, so equal ones give equal
    // halves.
    sides->setSizes({1, 1});
    layout->addWidget(sides, 1);
    // Must come last: it reaches `show`, which writes to the heading and to the widgets of both
    // sides.
    setReport(nullptr);
}

// Builds one side as a column with title, value and text above the picture. Qt's parents own the
// widgets; the returned Side merely points at them. `name` starts the object names, as in
// "ExpectedSide" and "ExpectedText".
CheckComparison::Side CheckComparison::buildSide(const QString& name, QWidget* parent) {
    Side side;
    auto* column = new QSplitter(Qt::Vertical, parent);
    column->setObjectName(name + QStringLiteral("Side"));
    auto* top = new QWidget(column);
    auto* layout = new QVBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* row = new QHBoxLayout;
    side.title = new QLabel(top);
    side.title->setStyleSheet(QStringLiteral("font-weight:600; padding:2px"));
    side.title->setWordWrap(true);
    side.value = new QLabel(top);
    side.value->setStyleSheet(QStringLiteral(
        "color:#1b5e20; background:#e3f3e6; border:1px solid #a5d6a7; border-radius:8px; padding:1px 8px; "
        "font-weight:600"));
    row->addWidget(side.title, 1);
    row->addWidget(side.value);
    layout->addLayout(row);
    side.text = new QTextBrowser(top);
    side.text->setObjectName(name + QStringLiteral("Text"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    side.text->setFont(mono);
    layout->addWidget(side.text, 1);
    side.picture = new TermPicture(column);
    // A splitter takes in its child widgets in the order they are made, so 0 is `top` and 1 the
    // picture, which gets three parts of spare height to the text's one.
    column->setStretchFactor(0, 1);
    column->setStretchFactor(1, 3);
    return side;
}

// `m_shown` points into the report held by `m_report`, so a new report must be followed by `show`,
// which replaces that pointer. The list is filled in between with its signals blocked, so nothing
// reads the old pointer meanwhile.
void CheckComparison::setReport(std::shared_ptr<const CheckReport> report) {
    m_report = std::move(report);
    fillList();
    show(m_report ? m_report->firstFailure() : nullptr);
}

void CheckComparison::fillList() {
    // Clearing and filling change the current row; unblocked, that would call `show` while the
    // list is half built.
    const QSignalBlocker block(m_failures);
    m_failures->clear();
    if (!m_report)
        return;
    // Passed checks count here too: file names appear in the labels as soon as the report covers a
    // second file, even if the failures share one.
    bool severalFiles = false;
    for (const CheckedItem& item : m_report->checks)
        severalFiles |= item.testFile != m_report->checks.front().testFile;
    for (std::size_t i = 0; i < m_report->checks.size(); ++i) {
        const CheckedItem& item = m_report->checks[i];
        if (item.result.passed)
            continue;
        // The check's text is put in last, so a "%1" within it is not taken for a place to fill.
        QString label = QStringLiteral("line %1: %2").arg(item.pos.line).arg(QString::fromStdString(item.text));
        if (severalFiles)
            label = QFileInfo(QString::fromStdString(item.testFile)).fileName() + QStringLiteral(", ") + label;
        m_failures->addItem(label, static_cast<qulonglong>(i));
    }
    // A single failure is already shown in full below, so the list appears from two on.
    m_failures->setVisible(m_failures->count() > 1);
}

bool CheckComparison::hasFailures() const { return m_report && m_report->firstFailure(); }

bool CheckComparison::showCheck(const std::string& testFile, int line) {
    const CheckedItem* item = m_report ? m_report->find(testFile, line) : nullptr;
    if (!item || item->result.passed)
        return false;
    // Compares addresses, not texts, so two checks that read alike are still told apart.
    for (int i = 0; i < m_failures->count(); ++i)
        if (&m_report->checks[m_failures->itemData(i).toULongLong()] == item) {
            // Blocked so that moving the row does not call `show` too. The call after the loop
            // does it once, even when the row was already current and no signal would come.
            const QSignalBlocker block(m_failures);
            m_failures->setCurrentIndex(i);
        }
    show(item);
    return true;
}

// Resets both sides before anything else, so the steps after it only set what the new check has,
// and no value or picture of the previous check stays behind. Null stands for no failure to show,
// with or without a report.
void CheckComparison::show(const CheckedItem* item) {
    m_shown = item;
    for (Side* side : {&m_expected, &m_got}) {
        side->value->hide();
        side->text->clear();
        side->picture->setTerm(nullptr, {});
    }
    if (!item) {
        const std::size_t passed = m_report ? m_report->passed : 0;
        m_heading->setText(m_report ? QStringLiteral("<b>No check failed</b> \u00b7 %1 passed").arg(passed)
                                    : QStringLiteral("<b>No checks yet</b><br><span style=\"color:#6b7280\">Check "
                                                     "(F8) runs a test file; a check that fails shows here, what it "
                                                     "expected beside what it got.</span>"));
        m_expected.title->setText(QStringLiteral("Expected"));
        m_got.title->setText(QStringLiteral("Got"));
        return;
    }
    // The heading is rich text, so each text from the check is escaped. The last three go in
    // through one `arg` call, which does not search the inserted texts for further places.
    m_heading->setText(
        QStringLiteral("<b>FAIL line %1</b> of %2: <code>%3</code><br><span style=\"color:#6b7280\">%4</span>")
            .arg(item->pos.line)
            .arg(plain(QFileInfo(QString::fromStdString(item->testFile)).fileName().toStdString()), plain(item->text),
                 plain(item->result.detail)));
    const std::shared_ptr<const TermSnapshot>& expected = item->result.expected;
    const std::shared_ptr<const TermSnapshot>& got = item->result.got;
    // One node number marks both sides. It exists only if both terms do; otherwise neither text
    // nor picture is marked.
    std::optional<std::uint32_t> difference;
    if (expected && got)
        difference = firstDifference(*expected, *got);
    m_expected.title->setText(expectedTitle(*item));
    m_got.title->setText(gotTitle(*item));
    auto fill = [&difference](Side& side, const std::shared_ptr<const TermSnapshot>& term, const QString& missing) {
        if (!term) {
            side.text->setHtml(note(missing));
            return;
        }
        side.text->setHtml(termHtml(*term, difference));
        // Only a term that decodes gets its value shown; for others the label stays hidden from
        // the reset above.
        if (const std::optional<std::string> value = decode(*term)) {
            side.value->setText(QStringLiteral("= ") + QString::fromStdString(*value));
            side.value->show();
        }
        side.picture->setTerm(term, {}, difference ? subtermOf(*term, *difference) : std::set<std::uint32_t>{});
    };
    fill(m_expected, expected, missingExpected(*item));
    // Without a term on this side, the result's own detail says why.
    fill(m_got, got, QString::fromStdString(item->result.detail));
}

void CheckComparison::setKind(PictureKind kind) {
    m_expected.picture->setKind(kind);
    m_got.picture->setKind(kind);
}

QString CheckComparison::expectedText() const { return m_expected.text->toPlainText(); }
QString CheckComparison::gotText() const { return m_got.text->toPlainText(); }
// Gives the heading with its tags and escapes, unlike the two texts above, which come without
// markup.
QString CheckComparison::headingText() const { return m_heading->text(); }

}  // namespace qel::explorer
