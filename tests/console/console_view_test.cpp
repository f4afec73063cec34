// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/cio_view.h"
#include "platform/message_box.h"
#include "tests/support/test_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the console widget inside a real Qt application, feeding it output from the test or from a
// worker thread and input as mouse, key and focus events. WaitFor() runs the event loop until a
// condition holds or time is up, which lets queued refreshes reach the view. FakeProject takes the
// place of the workspace and records its calls in order, so a jump is checked as a list of
// strings. main() creates the test home and the application before the tests run and turns an
// unexpected message box into a failure.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // The condition is tested before the clock, so a result that is there at the last moment
        // still counts, and even a timeout of 0 tests it once.
        if (std::chrono::steady_clock::now() > until)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the viewport, which therefore still paints.
        return false;
    }
};

// A workspace that records what the console asks of it.
class FakeProject : public qel::ConsoleWorkspace {
public:
    std::vector<std::string> calls;
    CIoView* destroyed = nullptr;
    void OnViewActivated(qel::ViewKind view) override {
        calls.push_back("activated " + std::to_string(static_cast<int>(view)));
    }
    void ShowFileInEditor(const QString& path) override { calls.push_back("show " + path.toStdString()); }
    void SetEditorStatusText(const QString& text) override { calls.push_back("status " + text.toStdString()); }
    void GoToPosition(int line, int column) override {
        calls.push_back("goto " + std::to_string(line) + " " + std::to_string(column));
    }
    // Just the address is kept for comparison; the view is on its way out when this is called.
    void ConsoleDestroyed(CIoView* console) override { destroyed = console; }
};

int LineCount(const CIoView& view) {
    return view.Channel()->WithText([](const qel::ConsoleText& t) { return t.LineCount(); });
}

TEST(ConsoleView, AWorkerThreadsWritesArriveWithFewRepaints) {
    CIoView view;
    view.resize(640, 320);
    view.show();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    QApplication::processEvents();

    constexpr int kWrites = 3000;
    qel::ConsoleRef ref = view.Handle();
    // The thread works on its own copy of the handle. `mutable` is there because a captured copy
    // is otherwise const.
    std::thread worker([ref]() mutable {
        for (int i = 0; i < kWrites; ++i)
            ref.ConsolePrintf("reduction step %d\n", i);
    });
    const bool arrived = WaitFor([&] {
        // Stored lines alone are not enough: the scroll bar must have followed, its maximum being
        // one above the line count, and a paint must have happened.
        return LineCount(view) == kWrites && view.verticalScrollBar()->maximum() == kWrites + 1 && counter.paints > 0;
    });
    // Joined before the assertion, because a failing one leaves the function and destroying a
    // thread that is still joinable ends the program.
    worker.join();
    ASSERT_TRUE(arrived);
    // The condition never holds, so this simply runs the event loop for 50 milliseconds.
    WaitFor([&] { return false; }, 50);  // let the last refresh paint
    const int topLine = view.Channel()->WithText([](const qel::ConsoleText& t) { return t.TopLine(); });
    EXPECT_EQ(view.verticalScrollBar()->value(), topLine + 1);
    EXPECT_LT(counter.paints, kWrites / 4) << "repaints are coalesced";

    // Taken after the paints were checked, since grabbing the viewport makes it paint once more.
    const QImage shot = view.viewport()->grab().toImage();
    bool inked = false;
    for (int y = 0; y < shot.height() && !inked; ++y)
        for (int x = 0; x < shot.width() && !inked; ++x)
            inked = qGray(shot.pixel(x, y)) < 128;
    EXPECT_TRUE(inked) << "the text was painted";
}

TEST(ConsoleView, WritingAfterTheViewIsDestroyedIsHarmless) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("run.lco").toStdString();
    FakeProject project;
    auto view = std::make_unique<CIoView>();
    // Kept apart because the pointer is gone by the time the address is compared.
    CIoView* const viewAddress = view.get();
    view->SetWorkspace(&project);
    view->show();
    qel::ConsoleRef ref = view->Handle();
    ref.OpenOutputFile(path);

    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    // The handle is copied while the flag and the counter are shared, so the thread holds nothing
    // that refers to the view itself.
    std::thread worker([&, ref]() mutable {
        while (!stop) {
            ref.WriteString("tick\n");
            ref.ConsolePrintf("%d\n", writes.load());
            if (++writes % 500 == 0)
                ref.Clear();
        }
    });
    ASSERT_TRUE(WaitFor([&] { return writes > 2000; }));
    // Destroys the view while the worker is in the middle of its writes, which is the case under
    // test.
    view.reset();
    const auto sizeAtDestruction = std::filesystem::file_size(path);
    const int writesAtDestruction = writes;
    // The counter also rises for writes that are dropped, so some 2,000 calls reach the handle
    // after the view's end before the file size is compared again.
    WaitFor([&] { return writes > writesAtDestruction + 2000; });
    stop = true;
    worker.join();
    QApplication::processEvents();  // refreshes posted to the dead view

    EXPECT_EQ(project.destroyed, viewAddress);
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_EQ(ref.WriteString("late\n"), 0);
    EXPECT_EQ(ref.ConsolePrintf("late %d\n", 1), 0);
    // Shows that output did reach the file, without which an unchanged size would mean nothing.
    EXPECT_GT(sizeAtDestruction, 0u);
    EXPECT_EQ(std::filesystem::file_size(path), sizeAtDestruction) << "the output file was closed";
}

class ConsoleJump : public ::testing::Test {
protected:
    void SetUp() override {
        view.SetWorkspace(&project);
        view.resize(640, 320);
        view.show();
        QApplication::processEvents();
        // Fills rows 0 to 3 and leaves row 4 as the empty current line. Rows 0 and 3 have the
        // quoted form with a position; rows 1 and 2 must not be taken for messages.
        view.WriteString(
            "'prog.lcp' (12,5): unknown name\n"
            "no position here\n"
            "warning (12, 5) without quotes\n"
            "'' (3,4) empty name\n");
    }
    void DoubleClickRow(int row) {
        // Aims at the middle of the row's height, so rounding cannot hit a neighbour.
        const QPointF at(40, CIoView::kTopMargin + row * view.LineHeight() + view.LineHeight() / 2);
        QMouseEvent click(QEvent::MouseButtonDblClick, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &click);
    }
    // A left-button press, move or release at `at` in the viewport.
    void Mouse(QEvent::Type type, QPoint at) {
        // Qt reports the buttons held after the event, so a release has none; a move names no
        // button as its cause.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void Click(QPoint at) {
        Mouse(QEvent::MouseButtonPress, at);
        Mouse(QEvent::MouseButtonRelease, at);
    }
    int FirstColumn() {
        return view.Channel()->WithText([](const qel::ConsoleText& t) { return t.FirstColumn(); });
    }
    // Declared before the view and so destroyed after it, which lets the view's farewell call
    // reach a living workspace.
    FakeProject project;
    CIoView view;
};

TEST_F(ConsoleJump, ADoubleClickedMessageOpensTheFileAtItsPosition) {
    struct Case {
        int row;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, {"show prog.lcp", "status prog.lcp", "goto 12 5"}},
        {1, {}},
        {2, {}},
        {3, {"status ", "goto 3 4"}},
        {4, {"show /w/b.lcl", "status /w/b.lcl", "goto 7 3"}},  // the GNU form
        {5, {}},                                                // the empty current line
        {9, {}},                                                // below the text
    };
    // This line takes row 4 and moves the empty current line to row 5, as the table expects.
    view.WriteString("/w/b.lcl:7:3: error: unknown definition _q\n");
    for (const Case& c : cases) {
        project.calls.clear();
        // Shifts the view by one column, so the checks below can see that a double click brings it
        // back to column 0, even on a row without a message.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&view, &right);
        ASSERT_EQ(FirstColumn(), 1);
        DoubleClickRow(c.row);
        EXPECT_EQ(project.calls, c.calls) << "row " << c.row;
        EXPECT_EQ(FirstColumn(), 0) << "row " << c.row;
        // The scroll bar counts from 1, so 1 stands for column 0.
        EXPECT_EQ(view.horizontalScrollBar()->value(), 1);
    }
}

// Output that names its place otherwise than the compiler does is read by
// the line jump, given the whole lines down to the clicked one; it is asked
// first, and a line it does not take is read as a compiler message.
TEST_F(ConsoleJump, TheLineJumpReadsWholeLinesDownToTheClickedOne) {
    // 13 + 200 characters wrap into 127 and 86, so this one line takes rows 5 and 6.
    const std::string wrapped = "FAIL line 3: " + std::string(200, 'x');
    view.WriteString("x.lct:\n" + wrapped + "\n");
    std::vector<std::string> heard;
    CIoView::SetLineJump([&heard](const std::vector<std::string>& lines) -> std::optional<qel::JumpMessage> {
        heard = lines;
        if (!lines.back().starts_with("FAIL"))
            return std::nullopt;
        return qel::JumpMessage{3, 1, true, "x.lct"};
    });
    project.calls.clear();
    DoubleClickRow(6);  // the second part of the wrapped line
    EXPECT_EQ(project.calls, (std::vector<std::string>{"show x.lct", "status x.lct", "goto 3 1"}));
    // Four lines from the fixture, the file line and the wrapped line make six: the two wrapped
    // rows arrive joined as one.
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[4], "x.lct:");
    EXPECT_EQ(heard[5], wrapped.substr(0, 2 * qel::ConsoleText::kWrapColumn));
    project.calls.clear();
    // The jump returns nothing for this line, so the console reads it as a compiler message after
    // all.
    DoubleClickRow(0);
    EXPECT_EQ(project.calls, (std::vector<std::string>{"show prog.lcp", "status prog.lcp", "goto 12 5"}));
    // The jump is set for the class, not for one view, and refers to the local `heard`; it has to
    // be cleared before that variable goes.
    CIoView::SetLineJump({});
}

TEST_F(ConsoleJump, DraggingSelectsAndCopyTakesTheSelection) {
    auto at = [this](int row, int column) {
        // The x position is the left edge of the column, so a selection ending at column 2 holds
        // columns 0 and 1.
        return QPoint(CIoView::kLeftMargin + column * view.CharWidth(),
                      CIoView::kTopMargin + row * view.LineHeight() + view.LineHeight() / 2);
    };
    auto copyEnabled = [this] { return view.HasSelection(); };
    Mouse(QEvent::MouseButtonPress, at(0, 1));
    Mouse(QEvent::MouseMove, at(1, 2));
    Mouse(QEvent::MouseButtonRelease, at(1, 2));
    // Starting at column 1 leaves out the opening quote, and the line break between the rows is
    // part of the text.
    EXPECT_EQ(view.SelectedText(), "prog.lcp' (12,5): unknown name\nno");
    EXPECT_TRUE(copyEnabled());
    view.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("prog.lcp' (12,5): unknown name\nno"));
    // The drag starts on a message that a double click would open, yet it must not jump. An
    // activation may be recorded if the view received the focus.
    EXPECT_TRUE(project.calls.empty() || project.calls == std::vector<std::string>{"activated 3"});

    // A click selects nothing; Select All takes everything.
    Click(at(1, 1));
    EXPECT_EQ(view.SelectedText(), "");
    EXPECT_FALSE(copyEnabled());
    view.SelectAll();
    // The text ends with a line feed because the current line after it is empty.
    EXPECT_EQ(view.SelectedText(),
              "'prog.lcp' (12,5): unknown name\nno position here\nwarning (12, 5) without quotes\n"
              "'' (3,4) empty name\n");
}

TEST_F(ConsoleJump, ErrorsStandOutAndAClickOnOneJumps) {
    view.WriteString("'prog.lcp' (7,2): error: unknown name _x\n");
    QApplication::processEvents();
    const int row = 4;
    const QImage shown = view.viewport()->grab().toImage();
    // Looks for an exact match of the colour anywhere in the row's band of pixels, so a single
    // fully coloured pixel is enough.
    auto rowHas = [&](int r, const QColor& colour) {
        for (int y = CIoView::kTopMargin + r * view.LineHeight(); y < CIoView::kTopMargin + (r + 1) * view.LineHeight();
             ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(rowHas(row, CIoView::ErrorColour()));
    EXPECT_FALSE(rowHas(1, CIoView::ErrorColour()));

    project.calls.clear();
    // For an error line a single click is enough to jump.
    Click(QPoint(40, CIoView::kTopMargin + row * view.LineHeight() + view.LineHeight() / 2));
    EXPECT_EQ(project.calls, (std::vector<std::string>{"show prog.lcp", "status prog.lcp", "goto 7 2"}));
}

TEST_F(ConsoleJump, FocusActivatesTheConsoleInItsWorkspace) {
    project.calls.clear();
    // Sent directly, so the result does not depend on the window system granting the focus.
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(&view, &focus);
    EXPECT_EQ(project.calls, (std::vector<std::string>{"activated 3"}));
}

TEST_F(ConsoleJump, NavigationKeysMoveTheScrollBars) {
    for (int i = 0; i < 100; ++i)
        view.ConsolePrintf("line %d\n", i);
    QApplication::processEvents();
    struct Case {
        Qt::Key key;
        int value;
    };
    for (const Case& c :
         {Case{Qt::Key_Home, 1}, Case{Qt::Key_Down, 2}, Case{Qt::Key_End, 105}, Case{Qt::Key_Up, 104}}) {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        EXPECT_EQ(view.verticalScrollBar()->value(), c.value) << "key " << c.key;
    }
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 105);
}

TEST(ConsoleView, PreferredHeightIsAThirdOfTheWorkspaceAreaPlus60) {
    CIoView loose;
    EXPECT_EQ(loose.PreferredHeight(), CIoView::kDefaultPreferredHeight);

    QMdiArea area;
    area.resize(900, 660);
    area.show();
    // The area takes ownership through addSubWindow(), so the console is deleted with it.
    auto* console = new CIoView();
    area.addSubWindow(console)->show();
    QApplication::processEvents();
    // Measured from the area's viewport, the space windows really get; a height of 660 would give
    // 220 + 60 = 280.
    EXPECT_EQ(console->PreferredHeight(), area.viewport()->height() / 3 + 60);
    EXPECT_EQ(console->sizeHint().height(), console->PreferredHeight());
}

}  // namespace

int main(int argc, char** argv) {
    // Set up before QApplication, so the application already starts with the test home in place.
    qel::testing::TestHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    // Answering at once keeps a box from waiting for a user who is not there, and the test that
    // caused it fails with the text shown.
    qel::setMessageHandler([](const qel::Message& m) {
        ADD_FAILURE() << "unexpected message box: " << m.text.toStdString();
        return qel::MessageResult::Ok;
    });
    ::testing::InitGoogleTest(&argc, argv);
    // The tests create widgets, which need the application object above to exist for as long as
    // they run.
    return RUN_ALL_TESTS();
}
