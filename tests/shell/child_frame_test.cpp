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
        m_frame = std::make_unique<CMainFrame>();
        m_project = m_frame->NewWorkspace();
        QVERIFY(m_project);
        m_window = m_frame->ChildFrames().front();
        m_frame->show();
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    }
    void cleanup() {
        if (m_project)
            m_project->SetModifiedFlag(false);
        m_frame.reset();
    }

    // Screen readers name every view of the window.
    void theViewsHaveAccessibleNames() {
        const QWidget* views[] = {m_window->TreeView()->treeWidget(), m_window->EditorView(), m_window->ConsoleView()};
        for (const QWidget* view : views)
            QVERIFY2(!view->accessibleName().isEmpty(), view->metaObject()->className());
        const QWidget* evalLine = m_window->findChild<QWidget*>(QStringLiteral("EvalLine"));
        QVERIFY(evalLine);
        QVERIFY(!evalLine->accessibleName().isEmpty());
    }

    void theActiveViewFollowsTheFocusAndThePaneKeys() {
        QCOMPARE(m_window->ActiveView(), ViewKind::Tree);
        m_window->ConsoleView()->setFocus();
        QTRY_COMPARE(m_window->ActiveView(), ViewKind::Console);
        QCOMPARE(m_project->GetActiveView(), ViewKind::Console);
        // The Edit menu follows: the console copies but does not cut.
        m_window->ConsoleView()->SelectAll();
        QVERIFY(m_frame->Action(qel::res::ID_EDIT_COPY)->isEnabled());
        QVERIFY(!m_frame->Action(qel::res::ID_EDIT_CUT)->isEnabled());

        const struct {
            int key;
            ViewKind after;
        } steps[] = {{qel::res::ID_NEXT_PANE, ViewKind::Tree},
                     {qel::res::ID_NEXT_PANE, ViewKind::Editor},
                     {qel::res::ID_PREV_PANE, ViewKind::Tree},
                     {qel::res::ID_PREV_PANE, ViewKind::Console}};
        for (const auto& step : steps) {
            m_frame->Action(step.key)->trigger();
            QCOMPARE(m_window->ActiveView(), step.after);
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
        m_project->SetModifiedFlag(true);
        const QString title = m_project->GetTitle();
        QStringList asked;
        qel::setMessageHandler([&](const qel::Message& message) {
            asked << message.text;
            return qel::MessageResult(answer);
        });
        QPointer<CChildFrame> closing(m_window);
        closing->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qel::setMessageHandler({});
        QCOMPARE(asked, QStringList{QStringLiteral("Save changes to %1?").arg(title)});
        QCOMPARE(closing.isNull(), closes);
    }

    // Only the last window of a workspace asks; the others close at once.
    void anotherWindowOfTheWorkspaceClosesWithoutAsking() {
        m_project->SetModifiedFlag(true);
        CChildFrame* second = m_frame->NewWindow(m_project);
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

    // A maximized window puts its caption into the main window's title; a
    // restored one leaves the workspace's title there.
    void theMainWindowsTitleFollowsTheWindowsState() {
        m_window->showMaximized();
        QCOMPARE(m_frame->windowTitle(), QStringLiteral("Qelwright - [%1]").arg(m_window->windowTitle()));
        m_window->showNormal();
        QCOMPARE(m_frame->windowTitle(), QStringLiteral("Qelwright - %1").arg(m_project->GetTitle()));
        m_project->SetCaption(QStringLiteral(" - /w/a.lcp"));
        QCOMPARE(m_frame->windowTitle(), QStringLiteral("Qelwright - %1").arg(m_project->GetTitle()));
    }

    // While the window is taken apart the focus moves from view to view;
    // none of it may reach the window's part that is already gone, nor the
    // workspace.
    void aWindowBeingDestroyedHearsNothingOfTheFocus() {
        m_window->SetActiveView(ViewKind::Editor);
        m_window->ConsoleView()->setFocus();
        QTRY_COMPARE(m_window->ActiveView(), ViewKind::Console);
        int reports = 0;
        bool destroying = false;
        connect(m_window, &CChildFrame::commandStateChanged, this, [&] { reports += destroying ? 1 : 0; });
        destroying = true;
        delete m_window;
        QCOMPARE(reports, 0);
        QCOMPARE(m_project->GetActiveView(), ViewKind::Console);
    }

private:
    std::unique_ptr<CMainFrame> m_frame;
    QPointer<CProject> m_project;
    CChildFrame* m_window = nullptr;
};

QEL_SHELL_TEST_MAIN(ChildFrameTest)
#include "child_frame_test.moc"
