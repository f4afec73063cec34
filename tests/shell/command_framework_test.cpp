// Command routing along active view, document, framework document commands,
// child frame, main frame and application; the idle-time refresh of command
// states; the document's close prompt.

#include "platform/frame.h"
#include "platform/message_box.h"
#include "test_env.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace {

using Log = QStringList;

// A target that owns the commands in `owned` and writes every call to the log.
struct Recorder {
    QString name;
    QList<int> owned;
    // All recorders of a test write to the same log, so its order is the order in which the
    // targets were asked. The log must outlive them.
    Log* log;
    bool enabled = true;
    // The name is written before the decision, so targets that refuse a command appear in the log
    // too.
    bool onCommand(int id) {
        *log << name;
        return owned.contains(id);
    }
    // Leaves the log alone, so a refresh of command states cannot mix into a recorded route.
    // Returning true means the command has an owner, even when that owner disables it; false
    // passes the question on.
    bool onUpdate(CCmdUI& ui) {
        if (!owned.contains(ui.m_nID))
            return false;
        ui.Enable(enabled);
        return true;
    }
};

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

class RecordingView final : public QLineEdit, public CView {
public:
    explicit RecordingView(Recorder recorder) : r(std::move(recorder)) {}
    bool OnCommand(int id) override { return r.onCommand(id); }
    bool OnUpdateCommand(CCmdUI& ui) override { return r.onUpdate(ui); }
    Recorder r;
};

// A workspace window with two views on one document, which the tests for focus and pane changes
// need.
class TestChild final : public CMDIChildWnd {
public:
    // The recorder is kept because the views are not built here but later, in OnCreateClient. Each
    // view gets its own copy, so both log under the same name and own the same commands.
    TestChild(CDocument* document, Recorder viewRecorder) : CMDIChildWnd(document), m_viewRecorder(viewRecorder) {}
    bool OnCreateClient(CDocument* document) override {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        view = new RecordingView(m_viewRecorder);
        other = new RecordingView(m_viewRecorder);
        view->SetDocument(document);
        other->SetDocument(document);
        layout->addWidget(view);
        layout->addWidget(other);
        // The window takes over the box, and with it the layout and both views; nothing here has
        // to delete them.
        setWidget(box);
        return true;
    }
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

}  // namespace

class CommandFrameworkTest final : public QObject {
    Q_OBJECT

    Log log;
    // The frame receives the two command targets as plain pointers, so the test keeps them alive
    // here. The child is only borrowed: once added it belongs to the frame's MDI area, and the
    // pointer is good from build() until cleanup() or until a test closes the window.
    std::unique_ptr<TestMainFrame> frame;
    std::unique_ptr<RecordingDocument> document;
    std::unique_ptr<RecordingTarget> documentCommands;
    std::unique_ptr<RecordingTarget> application;
    TestChild* child = nullptr;

    // Builds a whole window for one test; each list holds the command ids which that target will
    // claim. Tests call it first, since cleanup() leaves neither frame nor document behind.
    void build(QList<int> viewOwns, QList<int> documentOwns, QList<int> frameworkOwns, QList<int> mainOwns,
               QList<int> appOwns) {
        log.clear();
        frame = std::make_unique<TestMainFrame>(Recorder{"main", mainOwns, &log});
        document = std::make_unique<RecordingDocument>(Recorder{"document", documentOwns, &log});
        documentCommands = std::make_unique<RecordingTarget>(Recorder{"framework", frameworkOwns, &log});
        application = std::make_unique<RecordingTarget>(Recorder{"app", appOwns, &log});
        frame->SetDocumentCommandTarget(documentCommands.get());
        frame->SetApplicationTarget(application.get());
        // The child gets the document at construction, but its views exist only after the explicit
        // OnCreateClient call. It is then added, shown and made active, so that a routed command
        // starts at its view.
        child = new TestChild(document.get(), Recorder{"view", viewOwns, &log});
        QVERIFY(child->OnCreateClient(document.get()));
        frame->mdiArea()->addSubWindow(child);
        frame->show();
        child->show();
        frame->mdiArea()->setActiveSubWindow(child);
        child->InitialUpdateFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }

private slots:
    // Runs after each test. The frame goes first because the child window and its views still
    // refer to the document.
    void cleanup() {
        frame.reset();  // deletes the child frame and its views
        document.reset();
    }

    // Each row names the one owner and the targets asked up to and including it. With no owner all
    // five are asked and the command counts as unhandled.
    void routeStopsAtTheFirstTargetThatHandles_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("view") << "view" << QStringList{"view"};
        QTest::newRow("document") << "document" << QStringList{"view", "document"};
        QTest::newRow("framework") << "framework" << QStringList{"view", "document", "framework"};
        QTest::newRow("main frame") << "main" << QStringList{"view", "document", "framework", "main"};
        QTest::newRow("application") << "app" << QStringList{"view", "document", "framework", "main", "app"};
        QTest::newRow("nobody") << "" << QStringList{"view", "document", "framework", "main", "app"};
    }
    void routeStopsAtTheFirstTargetThatHandles() {
        QFETCH(QString, owner);
        QFETCH(QStringList, asked);
        const int id = 4711;
        // Gives the id to the target whose name matches and an empty list to the others. For the
        // owner "framework" the five lists are {}, {}, {4711}, {}, {}.
        auto owns = [&](const char* name) { return owner == QLatin1String(name) ? QList<int>{id} : QList<int>{}; };
        build(owns("view"), owns("document"), owns("framework"), owns("main"), owns("app"));
        // Drops whatever building and showing the window may have logged, so only the route below
        // is compared.
        log.clear();
        QCOMPARE(frame->RouteCommand(id), !owner.isEmpty());
        QCOMPARE(log, asked);
    }

    void commandWithoutOwnerIsDisabledAndOwnerDecidesOtherwise() {
        // The document owns command 1 and nobody owns command 2. The first therefore follows the
        // document's flag through both refreshes, while the second stays disabled.
        build({}, {1}, {}, {}, {});
        QAction* owned = frame->actions().action(1);
        QAction* orphan = frame->actions().action(2);
        document->r.enabled = false;
        frame->OnIdleUpdate();
        QVERIFY(!owned->isEnabled());
        QVERIFY(!orphan->isEnabled());
        document->r.enabled = true;
        frame->OnIdleUpdate();
        QVERIFY(owned->isEnabled());
        QVERIFY(!orphan->isEnabled());
    }

    void activeViewFollowsTheFocusAndLeavesTheRouteWithItsWindow() {
        // View and main frame both own the command, so the log shows which of them was reached
        // first.
        build({7}, {}, {}, {7}, {});
        child->other->setFocus();
        // Both views log as "view", so the log cannot tell them apart; this comparison does. Focus
        // changes may arrive through the event loop, hence the retry.
        QTRY_COMPARE(child->GetActiveView(), static_cast<CView*>(child->other));
        log.clear();
        QVERIFY(frame->RouteCommand(7));
        QCOMPARE(log, QStringList{"view"});
        // Without a workspace window the main frame is first.
        delete child;
        child = nullptr;
        log.clear();
        // With the window gone, view, document and framework commands all leave the route. The
        // document object still exists but is not asked.
        QVERIFY(frame->RouteCommand(7));
        QCOMPARE(log, QStringList{"main"});
    }

    void nextPaneCyclesTheViews() {
        build({}, {}, {}, {}, {});
        // Starts from a known view. Two steps with 57680 go to the other view and back, which
        // shows the wrap at the end. As there are only two views, one step with 57681 also lands
        // on the other one.
        child->SetActiveView(child->view);
        QVERIFY(frame->RouteCommand(57680));
        QCOMPARE(child->GetActiveView(), static_cast<CView*>(child->other));
        QVERIFY(frame->RouteCommand(57680));
        QCOMPARE(child->GetActiveView(), static_cast<CView*>(child->view));
        QVERIFY(frame->RouteCommand(57681));
        QCOMPARE(child->GetActiveView(), static_cast<CView*>(child->other));
    }

    void stateFollowsWithoutAClickAfterInputAndRequests() {
        build({}, {5}, {}, {}, {});
        QAction* action = frame->actions().action(5);
        frame->OnIdleUpdate();
        QVERIFY(action->isEnabled());

        // Input makes the program refresh once it is idle again.
        document->r.enabled = false;
        // From here on OnIdleUpdate is no longer called by the test; the key press alone has to
        // bring about the refresh.
        QTest::keyClick(child->view, Qt::Key_A);
        QTRY_VERIFY(!action->isEnabled());

        // A worker thread's request is carried to the user-interface thread.
        document->r.enabled = true;
        // The request is made while this thread is blocked in wait(), so the refresh can run only
        // when QTRY_VERIFY processes events.
        std::unique_ptr<QThread> worker(QThread::create([] { qel::requestIdleUpdate(); }));
        worker->start();
        worker->wait();
        QTRY_VERIFY(action->isEnabled());

        // Nothing happens while nothing happens.
        const int refreshes = frame->idleUpdater().refreshCount();
        // Events keep running during this wait, so a refresh that asked for the next one, or a
        // timer that polled, would raise the count.
        QTest::qWait(150);
        QCOMPARE(frame->idleUpdater().refreshCount(), refreshes);
    }

    void updateHandlersSetTextAndCheckMark() {
        class TextTarget final : public CCmdTarget {
        public:
            bool OnUpdateCommand(CCmdUI& ui) override {
                if (ui.m_nID != 32785)
                    return false;
                // The part after the tab is the key shown in the menu; it stays in the action's
                // text.
                ui.SetText(QStringLiteral("&Compile fak.lcp\tF7"));
                ui.SetCheck(1);
                return true;
            }
        } target;
        build({}, {}, {}, {}, {});
        // Takes the place of the application target set by build(). All other targets own nothing,
        // so the question reaches this one.
        frame->SetApplicationTarget(&target);
        QAction* compile = frame->actions().action(32785);
        frame->OnIdleUpdate();
        QCOMPARE(compile->text(), QStringLiteral("&Compile fak.lcp\tF7"));
        QVERIFY(compile->isChecked());
        // The target is a local object while the frame lives on until cleanup(), so the frame must
        // let go of it before this function returns.
        frame->SetApplicationTarget(nullptr);
    }

    // Cancel must keep the window; No closes it without saving. The answers travel as integers and
    // are turned back into the enumeration in the handler.
    void closingAModifiedDocumentAsksAndCancelKeepsIt_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("cancel") << int(qel::MessageResult::Cancel) << false;
        QTest::newRow("no") << int(qel::MessageResult::No) << true;
    }
    void closingAModifiedDocumentAsksAndCancelKeepsIt() {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        build({}, {}, {}, {}, {});
        document->SetTitle(QStringLiteral("LCProj1"));
        document->SetModifiedFlag(true);
        QStringList asked;
        // Answers in place of a message box, which would otherwise wait for a user. It refers to
        // locals of this test, so it is removed again below before they disappear.
        qel::setMessageHandler([&](const qel::Message& message) {
            asked << message.text;
            return qel::MessageResult(answer);
        });
        QPointer<TestChild> window(child);
        window->close();
        // A closed window is deleted by a deferred event. Delivering those events here makes the
        // guarded pointer null at once if the window really closed, and leaves it set after
        // Cancel.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qel::setMessageHandler({});
        QCOMPARE(asked, QStringList{QStringLiteral("Save changes to LCProj1?")});
        QCOMPARE(window.isNull(), closes);
        if (closes)
            child = nullptr;
    }
};

QEL_SHELL_TEST_MAIN(CommandFrameworkTest)
#include "command_framework_test.moc"
