// SPDX-License-Identifier: GPL-3.0-or-later
// The step view as a widget, off screen: what its text and picture mark,
// clicks on a redex in either contracting that one (listed as chosen by
// hand), Back, a Step before there is a program, and a large term drawn
// around its redex.

#include "explorer/model/term_text.h"
#include "explorer/step_text.h"
#include "explorer/step_view.h"
#include "explorer/term_picture.h"

#include <gtest/gtest.h>
#include <QAbstractItemModel>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

namespace qel::explorer {
namespace {

TermPtr parsed(const std::string& text) {
    std::optional<TermSnapshot> term = parseTerm(text);
    EXPECT_TRUE(term) << text;
    return std::make_shared<const TermSnapshot>(term.value_or(TermSnapshot{}));
}

std::string textOf(const TermSnapshot& term) { return renderText(term).text; }

// The background of the character at `position` of a text pane.
QColor backgroundAt(StepText* text, int position) {
    QTextCursor cursor(text->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().background().color();
}

bool marked(StepText* text, int position) {
    QTextCursor cursor(text->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().background().style() != Qt::NoBrush;
}

void clickText(StepText* text, int position) {
    QTextCursor cursor(text->document());
    cursor.setPosition(position);
    const QRect at = text->cursorRect(cursor);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, at.center() + QPoint(2, 0));
}

class StepViewWidget : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(900, 800);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QString row(int index) const {
        return view.stepList()->model()->index(index, 0).data(Qt::DisplayRole).toString();
    }
    int rows() const { return view.stepList()->model()->rowCount(); }

    StepView view;
};

// (~x.(x x)) ((~y.y) a): Step copies the argument; a click on the second
// copy's redex contracts that one by hand; Back undoes it.
TEST_F(StepViewWidget, StepsClicksARedexAndGoesBack) {
    view.setProgram(parsed("((~x.(x x)) ((~y.y) a))"), {});
    ASSERT_TRUE(view.session());
    StepText* before = view.beforeText();
    EXPECT_EQ(before->shownText(), QStringLiteral("((~x.(x x)) ((~y.y) a))"));
    // The redex's abstraction, its variable's occurrences, the argument: each on its own colour.
    const QColor abstraction = backgroundAt(before, 1);
    const QColor variable = backgroundAt(before, 6);
    const QColor argument = backgroundAt(before, 12);
    EXPECT_NE(abstraction, variable);
    EXPECT_NE(variable, argument);
    EXPECT_EQ(backgroundAt(before, 8), variable) << "both occurrences of x";
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(row(0).startsWith(QStringLiteral("1. next: "))) << row(0).toStdString();
    // The text after it: what Step would make, the copies on the argument's colour.
    EXPECT_EQ(view.afterText()->shownText(), QStringLiteral("(((~y.y) a) ((~y.y) a))"));
    EXPECT_EQ(backgroundAt(view.afterText(), 2), argument);
    EXPECT_EQ(backgroundAt(view.afterText(), 14), argument);

    view.step();
    EXPECT_EQ(textOf(view.session()->current()), "(((~y.y) a) ((~y.y) a))");
    EXPECT_FALSE(marked(before, 0)) << "the new term's root is no part of its redex";
    EXPECT_TRUE(marked(before, 1));
    ASSERT_EQ(rows(), 2);
    EXPECT_FALSE(row(0).contains(QStringLiteral("by hand")));

    // The second copy's redex, clicked in the text: not the leftmost outermost.
    const auto& redexes = view.session()->redexes();
    ASSERT_EQ(redexes.size(), 2u);
    clickText(before, before->positionOf(redexes[1]) + 3);
    ASSERT_EQ(view.session()->history().size(), 2u);
    const StepRecord& chosen = view.session()->history().back();
    EXPECT_TRUE(chosen.handChosen);
    EXPECT_FALSE(chosen.leftmost);
    EXPECT_EQ(textOf(view.session()->current()), "(((~y.y) a) a)");
    EXPECT_TRUE(row(1).contains(QStringLiteral("by hand"))) << row(1).toStdString();
    EXPECT_EQ(view.stepList()->model()->index(1, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Step 2: ") + QString::fromLatin1(StepSession::kNotLeftmostNote));
    EXPECT_EQ(view.statusText(), QString::fromLatin1(StepSession::kNotLeftmostNote));

    // Now the remaining redex, clicked in the picture on a node inside it.
    const std::uint32_t inner = view.session()->redexes().front() + 2;  // the y of (~y.y)
    const std::optional<QPointF> at = view.beforePicture()->nodePosition(inner);
    ASSERT_TRUE(at);
    QTest::mouseClick(view.beforePicture(), Qt::LeftButton, {}, at->toPoint());
    EXPECT_EQ(textOf(view.session()->current()), "(a a)");
    EXPECT_TRUE(view.session()->history().back().handChosen);
    EXPECT_TRUE(view.session()->history().back().leftmost);
    EXPECT_TRUE(view.session()->normalForm());
    EXPECT_TRUE(row(3).startsWith(QStringLiteral("normal form"))) << row(3).toStdString();

    view.back();
    view.back();
    EXPECT_EQ(textOf(view.session()->current()), "(((~y.y) a) ((~y.y) a))");
    EXPECT_EQ(rows(), 2);

    // A past step is shown as it was, and its term no longer takes clicks.
    view.stepList()->setCurrentIndex(view.stepList()->model()->index(0, 0));
    EXPECT_EQ(before->shownText(), QStringLiteral("((~x.(x x)) ((~y.y) a))"));
    clickText(before, 14);
    EXPECT_EQ(view.session()->history().size(), 1u);
}

TEST_F(StepViewWidget, StepBeforeThereIsAProgramAsksForARunAndTakesTheStepThen) {
    QSignalSpy wanted(&view, &StepView::runWanted);
    view.step();
    EXPECT_EQ(wanted.count(), 1);
    view.setProgram(parsed("((~x.x) ((~y.y) a))"), {});
    EXPECT_EQ(view.session()->stepsTaken(), 1u);
    // Another run's program starts the steps again.
    view.setProgram(parsed("((~x.x) b)"), {});
    EXPECT_EQ(view.session()->stepsTaken(), 0u);
}

// A term too large to read whole: the picture shows the redex's
// neighbourhood and folds the rest.
TEST_F(StepViewWidget, ALargeTermIsDrawnAroundItsRedex) {
    // (~z.((z w) ((z w) ... ((~x.x) b)))): the only redex lies 60 levels down.
    std::string text = "((~x.x) b)";
    for (int level = 0; level < 60; ++level)
        text.insert(0, "((z (~y.(y (y (y y))))) ").push_back(')');
    view.setProgram(parsed("(~z." + text + ")"), {});
    TermPicture* picture = view.beforePicture();
    const std::uint32_t redex = view.session()->redexes().front();
    ASSERT_TRUE(picture->nodePosition(redex));
    EXPECT_TRUE(picture->rect().contains(picture->nodePosition(redex)->toPoint())) << "the redex is in sight";
    EXPECT_GT(picture->elidedNodes(), 60 * 9) << "every (z w) on the way down is one box";
    EXPECT_LT(picture->drawnNodes(), 3 * 60 + 10);
}

}  // namespace
}  // namespace qel::explorer
