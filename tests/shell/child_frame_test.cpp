// SPDX-License-Identifier: GPL-3.0-or-later
// The window of a workspace: its active view follows the focus and the pane
// keys, it asks before the last window of a modified workspace closes, and
// nothing reaches it once it is being destroyed.

#include "shell/child_frame.h"
#include "console/cio_view.h"
#include "editor/input_window.h"
#include "platform/message_box.h"
#include "resources/resource_ids.h"
#include "shell/main_frame.h"
#include "test_env.h"
#include "workspace/project.h"
#include "workspace/tree/project_view.h"

#include <QAction>
#include <QMdiArea>
#include <QPointer>

using qel::ViewKind;

class ChildFrameTest final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        frame = std::make_unique<CMainFrame>();
        project = frame->NewWorkspace();
        QVERIFY(project);
        window = frame->ChildFrames().front();
        frame->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    }
    void cleanup() {
        if (project)
            project->SetModifiedFlag(false);
        frame.reset();
    }

    void theActiveViewFollowsTheFocusAndThePaneKeys() {
        QCOMPARE(window->ActiveView(), ViewKind::Tree);
        window->ConsoleView()->setFocus();
        QTRY_COMPARE(window->ActiveView(), ViewKind::Console);
        QCOMPARE(project->GetActiveView(), ViewKind::Console);
        // The Edit menu follows: the console copies but does not cut.
        window->ConsoleView()->SelectAll();
        QVERIFY(frame->Action(qel::res::ID_EDIT_COPY)->isEnabled());
        QVERIFY(!frame->Action(qel::res::ID_EDIT_CUT)->isEnabled());

        const struct {
            int key;
            ViewKind after;
        } steps[] = {{qel::res::ID_NEXT_PANE, ViewKind::Tree},
                     {qel::res::ID_NEXT_PANE, ViewKind::Editor},
                     {qel::res::ID_PREV_PANE, ViewKind::Tree},
                     {qel::res::ID_PREV_PANE, ViewKind::Console}};
        for (const auto& step : steps) {
            frame->Action(step.key)->trigger();
            QCOMPARE(window->ActiveView(), step.after);
        }
    }

    void closingAModifiedWorkspaceAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Cancel keeps it") << int(qel::MessageResult::Cancel) << false;
        QTest::newRow("No closes it") << int(qel::MessageResult::No) << true;
    }
    void closingAModifiedWorkspaceAsks() {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        project->SetModifiedFlag(true);
        const QString title = project->GetTitle();
        QStringList asked;
        qel::setMessageHandler([&](const qel::Message& message) {
            asked << message.text;
            return qel::MessageResult(answer);
        });
        QPointer<CChildFrame> closing(window);
        closing->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qel::setMessageHandler({});
        QCOMPARE(asked, QStringList{QStringLiteral("Save changes to %1?").arg(title)});
        QCOMPARE(closing.isNull(), closes);
    }

    // Only the last window of a workspace asks; the others close at once.
    void anotherWindowOfTheWorkspaceClosesWithoutAsking() {
        project->SetModifiedFlag(true);
        CChildFrame* second = frame->NewWindow(project);
        QVERIFY(second);
        QStringList asked;
        qel::setMessageHandler([&](const qel::Message& message) {
            asked << message.text;
            return qel::MessageResult::Cancel;
        });
        QVERIFY(second->close());
        qel::setMessageHandler({});
        QVERIFY(asked.isEmpty());
    }

    // While the window is taken apart the focus moves from view to view;
    // none of it may reach the window's part that is already gone, nor the
    // workspace.
    void aWindowBeingDestroyedHearsNothingOfTheFocus() {
        window->SetActiveView(ViewKind::Editor);
        window->ConsoleView()->setFocus();
        QTRY_COMPARE(window->ActiveView(), ViewKind::Console);
        int reports = 0;
        bool destroying = false;
        connect(window, &CChildFrame::commandStateChanged, this, [&] { reports += destroying ? 1 : 0; });
        destroying = true;
        delete window;
        QCOMPARE(reports, 0);
        QCOMPARE(project->GetActiveView(), ViewKind::Console);
    }

private:
    std::unique_ptr<CMainFrame> frame;
    QPointer<CProject> project;
    CChildFrame* window = nullptr;
};

QEL_SHELL_TEST_MAIN(ChildFrameTest)
#include "child_frame_test.moc"
