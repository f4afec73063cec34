// SPDX-License-Identifier: GPL-3.0-or-later
// Command routing along active view, document, framework document commands,
// child frame, main frame and application; the idle-time refresh of command
// states; the document's close prompt.

#include "platform/frame.h"
#include "platform/idle_updater.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <memory>
#include <ostream>

namespace {

using Log = QStringList;

// A target that owns the commands in `owned` and writes every call to the log.
struct Recorder {
    QString name;
    QList<int> owned;
    // Not owned. The recorders of a test share the fixture's log, so it shows the order in which
    // they were asked.
    Log* log;
    bool enabled = true;
    // Logs before it looks at the id, so targets that were asked and declined appear in the log
    // too.
    bool onCommand(int id) {
        *log << name;
        return owned.contains(id);
    }
    // Writes nothing to the log, so refreshes in idle time do not mix with the routes recorded by
    // onCommand.
    bool onUpdate(CCmdUI& ui) {
        if (!owned.contains(ui.m_nID))
            return false;
        // Owning and enabling are separate: a disabled command is still answered with true, which
        // ends the search for an owner.
        ui.Enable(enabled);
        return true;
    }
};

// A plain target, used for the framework's document commands and for the application. The recorder
// is public so that tests can change it after the build.
class RecordingTarget final : public CCmdTarget {
public:
    explicit RecordingTarget(Recorder recorder) : r(std::move(recorder)) {}
    bool OnCommand(int id) override { return r.onCommand(id); }
    bool OnUpdateCommand(CCmdUI& ui) override { return r.onUpdate(ui); }
    Recorder r;
};

class RecordingDocument final : public CDocument {
public:
    explicit RecordingDocument(Recorder recorder) : r(std::move(recorder)) {}
    bool OnCommand(int id) override { return r.onCommand(id); }
    bool OnUpdateCommand(CCmdUI& ui) override { return r.onUpdate(ui); }
    Recorder r;
};

// A real input widget, so that it can take the focus and key presses as well as commands.
class RecordingView final : public QLineEdit, public CView {
public:
    explicit RecordingView(Recorder recorder) : r(std::move(recorder)) {}
    bool OnCommand(int id) override { return r.onCommand(id); }
    bool OnUpdateCommand(CCmdUI& ui) override { return r.onUpdate(ui); }
    Recorder r;
};

// A child window with two views of one document. It records nothing itself, so it does not show up
// in the log although it lies on the route.
class TestChild final : public CMDIChildWnd {
public:
    TestChild(CDocument* document, Recorder viewRecorder) : CMDIChildWnd(document), m_viewRecorder(viewRecorder) {}
    bool OnCreateClient(CDocument* document) override {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        // Each view gets its own copy of the recorder. Both log as "view", so the log alone does
        // not tell which of them was asked.
        view = new RecordingView(m_viewRecorder);
        other = new RecordingView(m_viewRecorder);
        view->SetDocument(document);
        other->SetDocument(document);
        layout->addWidget(view);
        layout->addWidget(other);
        // The layout gives the views to the box and the window takes the box, so deleting the
        // child frame deletes both views.
        setWidget(box);
        return true;
    }
    // These point to widgets the window owns and are valid only as long as it lives.
    RecordingView* view = nullptr;
    RecordingView* other = nullptr;

private:
    Recorder m_viewRecorder;
};

class TestMainFrame final : public CMDIFrameWnd {
public:
    explicit TestMainFrame(Recorder recorder) : r(std::move(recorder)) {}
    bool OnCommand(int id) override { return r.onCommand(id); }
    bool OnUpdateCommand(CCmdUI& ui) override { return r.onUpdate(ui); }
    Recorder r;
};

// Processes events until `done` holds or five seconds have passed.
bool waitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    // The condition is tested before the deadline, so one that already holds returns at once
    // without processing events.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

class CommandFramework : public ::testing::Test {
protected:
    void TearDown() override {
        // Left to the members' own order, the frame would go last, after the document and the
        // targets it points to.
        frame.reset();  // deletes the child frame and its views
        document.reset();
    }

    // Each list holds the command ids that target owns. A failed ASSERT leaves only this function,
    // and the test that called it goes on.
    void build(QList<int> viewOwns, QList<int> documentOwns, QList<int> frameworkOwns, QList<int> mainOwns,
               QList<int> appOwns) {
        log.clear();
        frame = std::make_unique<TestMainFrame>(Recorder{"main", mainOwns, &log});
        document = std::make_unique<RecordingDocument>(Recorder{"document", documentOwns, &log});
        documentCommands = std::make_unique<RecordingTarget>(Recorder{"framework", frameworkOwns, &log});
        application = std::make_unique<RecordingTarget>(Recorder{"app", appOwns, &log});
        frame->SetDocumentCommandTarget(documentCommands.get());
        frame->SetApplicationTarget(application.get());
        child = new TestChild(document.get(), Recorder{"view", viewOwns, &log});
        ASSERT_TRUE(child->OnCreateClient(document.get()));
        // From here on the area owns the child window; the fixture's pointer only refers to it.
        frame->mdiArea()->addSubWindow(child);
        frame->show();
        child->show();
        frame->mdiArea()->setActiveSubWindow(child);
        child->InitialUpdateFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    // Declared first and so destroyed last, after the recorders that point to it.
    Log log;
    std::unique_ptr<TestMainFrame> frame;
    std::unique_ptr<RecordingDocument> document;
    std::unique_ptr<RecordingTarget> documentCommands;
    std::unique_ptr<RecordingTarget> application;
    TestChild* child = nullptr;
};

struct RouteCase {
    const char* owner;  // empty: nobody owns the command
    // The recorders expected to be asked, in order, up to and including the owner. Without an
    // owner it is all five.
    QStringList asked;
};

// GoogleTest finds this by the argument's type and prints the name in place of the raw bytes.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << (*c.owner ? c.owner : "nobody"); }

class CommandRoute : public CommandFramework, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(CommandRoute, StopsAtTheFirstTargetThatHandles) {
    const QString owner = QLatin1String(GetParam().owner);
    const int id = 4711;
    // Gives the id to the one target whose name matches; with an empty owner every list stays
    // empty.
    auto owns = [&](const char* name) { return owner == QLatin1String(name) ? QList<int>{id} : QList<int>{}; };
    build(owns("view"), owns("document"), owns("framework"), owns("main"), owns("app"));
    // Showing and activating the windows is over, so only the route below is compared.
    log.clear();
    EXPECT_EQ(frame->RouteCommand(id), !owner.isEmpty());
    EXPECT_EQ(log, GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(Targets, CommandRoute,
                         ::testing::Values(RouteCase{"view", {"view"}}, RouteCase{"document", {"view", "document"}},
                                           RouteCase{"framework", {"view", "document", "framework"}},
                                           RouteCase{"main", {"view", "document", "framework", "main"}},
                                           RouteCase{"app", {"view", "document", "framework", "main", "app"}},
                                           RouteCase{"", {"view", "document", "framework", "main", "app"}}),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                             // A test name must not be empty, so the case without an owner needs a
                             // word of its own.
                             return std::string(*info.param.owner ? info.param.owner : "nobody");
                         });

// The document owns command 1 and nobody owns 2. The first follows the document's flag in both
// directions, the second stays disabled whatever the flag says.
TEST_F(CommandFramework, CommandWithoutOwnerIsDisabledAndOwnerDecidesOtherwise) {
    build({}, {1}, {}, {}, {});
    QAction* owned = frame->actions().action(1);
    QAction* orphan = frame->actions().action(2);
    document->r.enabled = false;
    frame->OnIdleUpdate();
    EXPECT_FALSE(owned->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());
    document->r.enabled = true;
    frame->OnIdleUpdate();
    EXPECT_TRUE(owned->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());
}

TEST_F(CommandFramework, ActiveViewFollowsTheFocusAndLeavesTheRouteWithItsWindow) {
    build({7}, {}, {}, {7}, {});
    child->other->setFocus();
    // Focus changes may arrive through events, so the test waits. The cast is needed because the
    // view is both a line edit and a CView, and GetActiveView gives the latter.
    EXPECT_TRUE(waitUntil([&] { return child->GetActiveView() == static_cast<CView*>(child->other); }));
    log.clear();
    EXPECT_TRUE(frame->RouteCommand(7));
    EXPECT_EQ(log, QStringList{"view"});
    // Without a workspace window the main frame is first.
    delete child;
    // The fixture still points to the deleted window and must not keep the address.
    child = nullptr;
    log.clear();
    EXPECT_TRUE(frame->RouteCommand(7));
    // View, document and framework commands all left with the window, so none of them is asked
    // before the main frame.
    EXPECT_EQ(log, QStringList{"main"});
}

// No recorder owns a command here, so the switching is the frames' own. With two views either
// command leads to the other one, so the direction is not tested.
TEST_F(CommandFramework, NextPaneCyclesTheViews) {
    build({}, {}, {}, {}, {});
    child->SetActiveView(child->view);
    EXPECT_TRUE(frame->RouteCommand(57680));
    EXPECT_EQ(child->GetActiveView(), static_cast<CView*>(child->other));
    EXPECT_TRUE(frame->RouteCommand(57680));
    EXPECT_EQ(child->GetActiveView(), static_cast<CView*>(child->view));
    EXPECT_TRUE(frame->RouteCommand(57681));
    EXPECT_EQ(child->GetActiveView(), static_cast<CView*>(child->other));
}

TEST_F(CommandFramework, StateFollowsWithoutAClickAfterInputAndRequests) {
    build({}, {5}, {}, {}, {});
    QAction* action = frame->actions().action(5);
    frame->OnIdleUpdate();
    EXPECT_TRUE(action->isEnabled());

    // Input makes the program refresh once it is idle again.
    document->r.enabled = false;
    // OnIdleUpdate is not called here; the key press alone has to bring about the refresh that
    // waitUntil then sees.
    QTest::keyClick(child->view, Qt::Key_A);
    EXPECT_TRUE(waitUntil([&] { return !action->isEnabled(); }));

    // A worker thread's request is carried to the user-interface thread.
    document->r.enabled = true;
    std::unique_ptr<QThread> worker(QThread::create([] { qel::requestIdleUpdate(); }));
    worker->start();
    // The thread has ended before the test waits, and this thread ran no events meanwhile, so the
    // request must be kept until events are processed again.
    worker->wait();
    EXPECT_TRUE(waitUntil([&] { return action->isEnabled(); }));

    // Nothing happens while nothing happens.
    const int refreshes = frame->idleUpdater().refreshCount();
    QTest::qWait(150);
    // A refresh repeated by a timer would raise the count within these 150 milliseconds.
    EXPECT_EQ(frame->idleUpdater().refreshCount(), refreshes);
}

TEST_F(CommandFramework, UpdateHandlersSetTextAndCheckMark) {
    class TextTarget final : public CCmdTarget {
    public:
        bool OnUpdateCommand(CCmdUI& ui) override {
            if (ui.m_nID != 32785)
                return false;
            ui.SetText(QStringLiteral("&Compile fak.lcp\tF7"));
            ui.SetCheck(1);
            return true;
        }
    } target;
    build({}, {}, {}, {}, {});
    frame->SetApplicationTarget(&target);
    QAction* compile = frame->actions().action(32785);
    frame->OnIdleUpdate();
    // The text arrives whole, with the ampersand of the mnemonic and the tab before the shortcut.
    EXPECT_EQ(compile->text(), QStringLiteral("&Compile fak.lcp\tF7"));
    EXPECT_TRUE(compile->isChecked());
    // The target is local to this test, while the frame lives until TearDown and must not keep a
    // pointer to it.
    frame->SetApplicationTarget(nullptr);
}

struct CloseCase {
    qel::MessageResult answer;
    bool closes;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << (c.closes ? "No" : "Cancel"); }

class ClosePrompt : public CommandFramework, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosePrompt, ClosingAModifiedDocumentAsksAndCancelKeepsIt) {
    build({}, {}, {}, {}, {});
    document->SetTitle(QStringLiteral("LCProj1"));
    document->SetModifiedFlag(true);
    QStringList asked;
    // Answers in place of a message box, which would otherwise wait for a user.
    qel::setMessageHandler([&](const qel::Message& message) {
        asked << message.text;
        return GetParam().answer;
    });
    // Becomes null when the window is deleted, which tells closed from kept without touching a
    // dead object.
    QPointer<TestChild> window(child);
    window->close();
    // A closed window is deleted through a posted event, which must be delivered before the
    // pointer is looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The handler refers to the local list, so it is taken out before the test ends.
    qel::setMessageHandler({});
    // Exactly one question, with the document's title in it, whichever answer follows.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Save changes to LCProj1?")});
    EXPECT_EQ(window.isNull(), GetParam().closes);
    if (window.isNull())
        child = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Answers, ClosePrompt,
                         ::testing::Values(CloseCase{qel::MessageResult::Cancel, false},
                                           CloseCase{qel::MessageResult::No, true}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.closes ? "No" : "Cancel");
                         });

}  // namespace
