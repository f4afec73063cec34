// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: menu bars IDR_MAINFRAME and IDR_WORKSPACE, keys, bars and their saved layout,
// the bar menu and the status panes.

#include "shell/main_frame.h"
#include "editor/eval_line.h"
#include "platform/file_dialog.h"
#include "platform/settings_store.h"
#include "resources/menus.h"
#include "resources/resource_ids.h"
#include "shell/child_frame.h"
#include "shell/status_bar.h"
#include "test_env.h"
#include "workspace/project.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <memory>
#include <set>

using namespace qel::res;

namespace {

// The titles keep their "&", so a comparison covers the access keys as well as the words.
QStringList titles(const QList<QMenu*>& menus) {
    QStringList list;
    for (QMenu* menu : menus)
        list << menu->title();
    return list;
}

// The result is not checked for null; callers use it at once, so the id must be one of the frame's
// commands.
QAction* actionFor(CMainFrame& frame, int id) { return frame.Action(id); }

// Opens the popup the way a user does, which applies its texts and states.
void open(QMenu* menu) { emit menu->aboutToShow(); }

}  // namespace

// Each test builds its own CMainFrame, but the settings store and the file chooser outlive it. A
// test that changes one of them puts it back, or later tests start from other values.
class MainFrameTest final : public QObject {
    Q_OBJECT

private slots:
    // Follows the menu bar from no workspace window to one and back to none.
    void menuBarSwapsWithTheWorkspaceWindow() {
        CMainFrame frame;
        frame.show();
        QCOMPARE(frame.CurrentMenuId(), IDR_MAINFRAME);
        QCOMPARE(titles(frame.Menus(IDR_MAINFRAME)), (QStringList{"&File", "&View", "&Help"}));
        QCOMPARE(frame.menuBar()->actions().size(), 3);

        QVERIFY(frame.NewWorkspace());
        QCOMPARE(frame.CurrentMenuId(), IDR_WORKSPACE);
        QStringList shown;
        // Reads the bar that is really shown, not the list from Menus(), so it proves the swap
        // itself.
        for (QAction* entry : frame.menuBar()->actions())
            shown << entry->text();
        QCOMPARE(shown, (QStringList{"&File", "&Edit", "&View", "&Insert", "&Build", "&Window", "&Help"}));
        // The same action carries a different access key under each menu bar: W here, O once the
        // workspace window is gone. The part after the tab is the key shown beside the text.
        QCOMPARE(actionFor(frame, ID_OPEN_WORKSPACE)->text(), QStringLiteral("Open &Workspace...\tCtrl+W"));
        QCOMPARE(actionFor(frame, ID_NEW_WORKSPACE)->text(), QStringLiteral("Ne&w Workspace"));

        // Deletes the window without closing it first, so the bar must swap back on destruction
        // too, not only after a close.
        delete frame.ChildFrames().front();
        QCOMPARE(frame.CurrentMenuId(), IDR_MAINFRAME);
        QCOMPARE(actionFor(frame, ID_OPEN_WORKSPACE)->text(), QStringLiteral("&Open Workspace...\tCtrl+W"));
    }

    // Only the menu with the window commands lists the open windows.
    void windowMenuListsTheOpenWindows() {
        CMainFrame frame;
        frame.show();
        CProject* project = frame.NewWorkspace();
        QVERIFY(project);
        // The title gives the entry a known text: the first window is listed as "&1 ws.qel".
        project->SetTitle(QStringLiteral("ws.qel"));
        for (QMenu* popup : frame.Menus(IDR_WORKSPACE)) {
            // The texts are applied when the popup is about to show, so the entries must not be
            // read before this.
            open(popup);
            bool listed = false;
            for (QAction* entry : popup->actions())
                listed = listed || entry->text() == QLatin1String("&1 ws.qel");
            // Checks both directions: the &Window menu must list the workspace, and each other
            // menu must not.
            QCOMPARE(listed, popup->title() == QLatin1String("&Window"));
        }
    }

    // Closing the main window destroys its workspace windows after the frame
    // itself: no activation change may reach the half-destroyed frame.
    void destroyingTheFrameWithWindowsReportsNoActivation() {
        // On the heap, so that the frame can be destroyed while the counter and the flag still
        // exist.
        auto* frame = new CMainFrame;
        frame->show();
        // Two windows are needed: when one of them goes, the other could become active and cause a
        // report.
        for (int i = 0; i < 2; ++i)
            QVERIFY(frame->NewWorkspace());
        int reports = 0;
        bool destroying = false;
        // Opening the windows may change the activation as well, so a report counts only once the
        // flag is set just before the delete.
        connect(frame, &CMainFrame::activeWorkspaceChanged, frame, [&] { reports += destroying ? 1 : 0; });
        destroying = true;
        delete frame;
        QCOMPARE(reports, 0);
    }

    void menusHoldTheirItemsSeparatorsAndRecentEntriesInOrder() {
        CMainFrame frame;
        // No workspace is opened: the frame must hold the menus of both bars from the start.
        for (int menuId : {IDR_MAINFRAME, IDR_WORKSPACE}) {
            const QList<QMenu*> menus = frame.Menus(menuId);
            // The loop below pairs menus and table entries by position, so their numbers must
            // agree first.
            QCOMPARE(menus.size(), static_cast<int>(menu(menuId).size()));
            for (int p = 0; p < menus.size(); ++p) {
                open(menus[p]);
                QStringList expected;
                // Builds the expected list from the menu table. The one entry MENU_RECENT_FILES
                // stands for ten actions, with ids from ID_RECENT_FIRST to ID_RECENT_FIRST + 9.
                for (const MenuItem& item : menu(menuId)[static_cast<size_t>(p)].items) {
                    if (item.id == MENU_SEPARATOR)
                        expected << "-";
                    else if (item.id == MENU_RECENT_FILES)
                        for (int i = 0; i < 10; ++i)
                            expected << QStringLiteral("recent %1").arg(ID_RECENT_FIRST + i);
                    else
                        expected << QString::fromUtf8(item.text);
                }
                QStringList actual;
                for (QAction* entry : menus[p]->actions()) {
                    // The data holds the command id. Recent entries are compared by id, not by
                    // text, and an action that is no separator and has no data is left out of the
                    // list.
                    const int id = entry->data().toInt();
                    if (entry->isSeparator())
                        actual << "-";
                    else if (id >= ID_RECENT_FIRST && id <= ID_RECENT_LAST)
                        actual << QStringLiteral("recent %1").arg(id);
                    else if (!entry->data().isNull())
                        actual << entry->text();
                }
                QCOMPARE(actual, expected);
            }
        }
    }

    // Each row names a key and the single command that must own it.
    void everyKeyOfTheAcceleratorTableReachesOneCommand_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::newRow("Ctrl+W") << "Ctrl+W" << ID_OPEN_WORKSPACE;
        QTest::newRow("Ctrl+S") << "Ctrl+S" << ID_SAVE_WORKSPACE;
        QTest::newRow("F7") << "F7" << ID_COMPILE;
        QTest::newRow("F5") << "F5" << ID_EXECUTE;
        QTest::newRow("F3") << "F3" << ID_EDIT_FIND_NEXT;
        QTest::newRow("Shift+Del") << "Shift+Del" << ID_EDIT_CUT;
        QTest::newRow("Ctrl+Ins") << "Ctrl+Ins" << ID_EDIT_COPY;
        QTest::newRow("Shift+Ins") << "Shift+Ins" << ID_EDIT_PASTE;
        QTest::newRow("Alt+Backspace") << "Alt+Backspace" << ID_EDIT_UNDO;
        QTest::newRow("F6") << "F6" << ID_NEXT_PANE;
        QTest::newRow("Shift+F1") << "Shift+F1" << ID_CONTEXT_HELP;
    }
    void everyKeyOfTheAcceleratorTableReachesOneCommand() {
        QFETCH(QString, key);
        QFETCH(int, id);
        CMainFrame frame;
        // Portable text is read the same on every platform and in every language.
        const QKeySequence sequence(key, QKeySequence::PortableText);
        QList<int> owners;
        // Looks through all shortcuts of each action, not just the first. Qt treats a key held by
        // two enabled actions in the same window as ambiguous and triggers neither.
        for (const auto& [command, action] : frame.Actions())
            if (action->shortcuts().contains(sequence))
                owners << command;
        // An empty list means the key is lost, and two ids mean it is ambiguous; both fail here.
        QCOMPARE(owners, QList<int>{id});
    }

    // Presses Ctrl+W while the input line of a workspace window has the focus. The key must reach
    // the main window's command and neither close the window nor be typed.
    void workspaceWindowKeepsNoKeysOfItsOwn() {
        CMainFrame frame;
        int opened = 0;
        // Counts only the requests for opening a workspace. The empty result stands for a
        // cancelled dialog, so nothing is loaded.
        qel::setFileChooser([&opened](const qel::FileDialogRequest& request) {
            opened += request.title == QLatin1String("Open Workspace") ? 1 : 0;
            return std::optional<QString>();
        });
        QVERIFY(frame.NewWorkspace());
        CChildFrame* child = frame.ChildFrames().front();
        auto* editor = child->findChild<CEvalLine*>();
        QVERIFY(editor);
        frame.show();
        frame.activateWindow();
        // Shortcuts and focus work only in an active window, and the window system activates it
        // with a delay.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        editor->setFocus();
        // Qt gives the Close entry of a subwindow's system menu a standard key, which is Ctrl+W on
        // some platforms and would compete with the command.
        for (QAction* action : child->systemMenu()->actions())
            QVERIFY2(action->shortcuts().isEmpty(), qPrintable(action->text()));

        QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier);
        // Reset before the comparisons: a failed one returns at once and would leave a chooser
        // that refers to a local variable.
        qel::setFileChooser({});
        // One request, the window still open and the line still empty: the key did one thing only.
        QCOMPARE(opened, 1);
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(editor->text(), QString());
    }

    // Both columns are relative to a temporary root. An empty guide means that none may be found.
    void helpFindsTheGuideInEveryLayout_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("guide");
        QTest::newRow("installed under a prefix") << "usr/libexec/qelwright"
                                                  << "usr/share/doc/qelwright/language.md";
        QTest::newRow("a folder of its own") << "dist"
                                             << "dist/language.md";
        QTest::newRow("none") << "elsewhere/bin"
                              << "";
    }
    void helpFindsTheGuideInEveryLayout() {
        QFETCH(QString, program);
        QFETCH(QString, guide);
        QTemporaryDir root;
        // This folder exists in every row but holds no guide, so finding it must not be enough:
        // the first row still expects the file under usr/share/doc.
        QDir().mkpath(root.filePath("usr/share/qelwright"));
        // Both guides exist in every row, so the result can depend only on the program's folder.
        for (const char* file : {"usr/share/doc/qelwright/language.md", "dist/language.md"}) {
            const QString path = root.filePath(QString::fromLatin1(file));
            QDir().mkpath(QFileInfo(path).path());
            // Opening for writing creates an empty file, and the temporary QFile closes it at the
            // end of the statement.
            QFile(path).open(QIODevice::WriteOnly);
        }
        QDir().mkpath(root.filePath(program));
        // The canonical path resolves links, such as a linked temporary folder. It is empty for a
        // file that does not exist, so the guides are created before this.
        const QString expected = guide.isEmpty() ? QString() : QFileInfo(root.filePath(guide)).canonicalFilePath();
        QCOMPARE(qel::findHelpGuide(root.filePath(program)), expected);
    }

    void promptsAndTooltipsComeFromTheCommandStrings() {
        CMainFrame frame;
        // The status tip is the long prompt, the tooltip the short name.
        QCOMPARE(actionFor(frame, ID_OPEN_WORKSPACE)->statusTip(), QStringLiteral("Open an existing Workspace"));
        QCOMPARE(actionFor(frame, ID_OPEN_WORKSPACE)->toolTip(), QStringLiteral("Open Workspace"));
        QCOMPARE(actionFor(frame, ID_WORKSPACE_PROPERTIES)->statusTip(), QStringLiteral("Show Worrkspace Properties"));
        QCOMPARE(actionFor(frame, ID_VIEW_RUN_ICON)->toolTip(), QStringLiteral("Toggle Run-Icon"));
    }

    void toolbarsHoldTheirButtonsInOrder() {
        CMainFrame frame;
        // Each bar is compared with the table of its own id.
        for (auto [bar, barId] :
             {std::pair{frame.StandardBar(), IDR_MAINFRAME}, std::pair{frame.BuildBar(), IDR_BUILD_BAR}}) {
            QList<int> buttons;
            // A separator is written as 0, as in the table, so its position is compared along with
            // the buttons.
            for (QAction* action : bar->actions())
                buttons << (action->isSeparator() ? 0 : action->data().toInt());
            QCOMPARE(buttons, QList<int>(toolbar(barId).begin(), toolbar(barId).end()));
        }
        // The run bar may dock at the top or the bottom, but not at the sides.
        QCOMPARE(frame.RunBar()->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
        // One action per command: the menu item and the button are the same.
        QVERIFY(frame.Menus(IDR_WORKSPACE)[4]->actions().contains(actionFor(frame, ID_COMPILE)));
        // Index 4 in the check before is the &Build menu, counted from &File at 0. Both lookups
        // must give the same pointer, so a change of state shows in the menu and on the button
        // together.
        QVERIFY(frame.BuildBar()->actions().contains(actionFor(frame, ID_COMPILE)));
    }

    // Two frames in a row stand for two runs of the program; the settings store carries the layout
    // between them.
    void barTogglesShowCheckMarksAndTheLayoutSurvivesARestart() {
        {
            CMainFrame frame;
            frame.show();
            // Relies on the build bar being shown at the start, which is why the end of this test
            // puts the layout back.
            QVERIFY(actionFor(frame, ID_VIEW_BUILD_BAR)->isChecked());
            actionFor(frame, ID_VIEW_BUILD_BAR)->trigger();
            actionFor(frame, ID_VIEW_STATUS_BAR)->trigger();
            QVERIFY(frame.BuildBar()->isHidden());
            // A hidden build bar is disabled as well, not merely out of sight.
            QVERIFY(!frame.BuildBar()->isEnabled());
            QVERIFY(!actionFor(frame, ID_VIEW_BUILD_BAR)->isChecked());
            QVERIFY(actionFor(frame, ID_VIEW_TOOLBAR)->isChecked());
            frame.removeToolBar(frame.RunBar());
            frame.addToolBar(Qt::BottomToolBarArea, frame.RunBar());
            // Removing a toolbar from a QMainWindow also hides it, so after the move it has to be
            // shown again.
            frame.RunBar()->show();
            frame.close();  // saves the layout
        }
        CMainFrame restarted;
        restarted.show();
        // Reads the hidden state of the bar itself, which does not depend on whether the window
        // around it is visible.
        QVERIFY(restarted.BuildBar()->isHidden());
        QVERIFY(restarted.StatusBar()->isHidden());
        QVERIFY(!restarted.StandardBar()->isHidden());
        QCOMPARE(restarted.toolBarArea(restarted.RunBar()), Qt::BottomToolBarArea);
        // Back to the defaults for the other tests.
        actionFor(restarted, ID_VIEW_BUILD_BAR)->trigger();
        actionFor(restarted, ID_VIEW_STATUS_BAR)->trigger();
        restarted.removeToolBar(restarted.RunBar());
        restarted.addToolBar(Qt::TopToolBarArea, restarted.RunBar());
        restarted.RunBar()->show();
        // Saves directly, so the defaults are stored without closing the window.
        restarted.SaveBarState();
    }

    void barMenuOpensOverEveryBarButNotOverTheMenuBar() {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // With no editor open the save button is disabled, which makes it the hardest case: the
        // menu must open over it all the same.
        QWidget* saveButton = frame.StandardBar()->widgetForAction(actionFor(frame, ID_EDITOR_SAVE));
        QVERIFY(saveButton && !saveButton->isEnabled());  // no editor: disabled
        // The last field tells whether a popup must appear; the first names the case when the
        // check fails.
        const struct {
            const char* what;
            QWidget* widget;
            bool menu;
        } cases[] = {
            {"disabled toolbar button", saveButton, true},
            {"build bar", frame.BuildBar(), true},
            {"status bar", frame.StatusBar(), true},
            {"menu bar", frame.menuBar(), false},
        };
        for (const auto& c : cases) {
            bool shown = false;
            // A popup may run an event loop of its own, and then sendEvent below returns only
            // after it closes. The timer runs inside that loop, notes the popup and closes it.
            QTimer poll;
            connect(&poll, &QTimer::timeout, [&] {
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    shown = true;
                    popup->close();
                }
            });
            poll.start(5);
            // The local and the global position name the same point, two pixels inside the widget.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), c.widget->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(c.widget, &click);
            // Gives the timer about six turns of 5 ms for a popup that opens without blocking. If
            // none shows up in that time, it counts as not opened.
            QTest::qWait(30);
            QVERIFY2(shown == c.menu, c.what);
        }
    }

    void keyboardReturnsToTheMainWindowWhenADialogCloses() {
        CMainFrame frame;
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QDialog dialog(&frame);
        // Fires once exec() runs its event loop. The dialog first takes the activation and closes
        // 20 ms later, so there is something to hand back.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.activateWindow();
            QTimer::singleShot(20, &dialog, &QDialog::accept);
        });
        dialog.exec();
        // The activation comes back through the window system, so the check is repeated until it
        // holds or times out. The cast gives both sides the same type.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&frame));
    }

    void barMenuOffersTheFourBars() {
        CMainFrame frame;
        // createPopupMenu() hands the menu to its caller, who must delete it.
        std::unique_ptr<QMenu> popup(frame.createPopupMenu());
        QList<int> items;
        for (QAction* action : popup->actions())
            items << (action->isSeparator() ? 0 : action->data().toInt());
        // The 0 is the separator that sets the run icon apart from the other entries.
        QCOMPARE(items, (QList<int>{ID_VIEW_TOOLBAR, ID_VIEW_BUILD_BAR, ID_VIEW_STATUS_BAR, 0, ID_VIEW_RUN_ICON}));
    }

    void strategyTextFollowsTheStoredValues_data() {
        QTest::addColumn<int>("normal");
        QTest::addColumn<int>("leftmost");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("deep");
        QTest::addColumn<QString>("text");
        QTest::newRow("defaults") << 1 << 0 << 0 << 1 << "normal order, deep retranslation";
        QTest::newRow("applicative low") << 0 << 0 << 1 << 0 << "applicative order, low retranslation";
        QTest::newRow("applicative none") << 0 << 0 << 0 << 0 << "applicative order";
        // With both flags set, deep wins over low.
        QTest::newRow("low and deep") << 0 << 0 << 1 << 1 << "applicative order, deep retranslation";
        // Leftmost replaces "normal order" only while the normal flag is set too; the next row
        // shows that it has no effect alone.
        QTest::newRow("leftmost") << 1 << 1 << 0 << 1 << "leftmost outermost, deep retranslation";
        // An older reader switched the store to applicative order since.
        QTest::newRow("leftmost without normal") << 0 << 1 << 0 << 0 << "applicative order";
    }
    void strategyTextFollowsTheStoredValues() {
        QFETCH(int, normal);
        QFETCH(int, leftmost);
        QFETCH(int, low);
        QFETCH(int, deep);
        QFETCH(QString, text);
        // For example 0, 0, 1, 0 gives "applicative order, low retranslation". With low and deep
        // both 0 the comma and the second part are left out.
        QCOMPARE(qel::strategyText(normal, leftmost, low, deep), text);
    }

    void statusPanesShowTheirTextsAndFollowTheSettingsAtTheNextRefresh() {
        CMainFrame frame;
        frame.show();
        CMainStatusBar* bar = frame.StatusBar();
        QCOMPARE(bar->GetPaneText(PANE_MESSAGE), QStringLiteral("Ready..."));
        QCOMPARE(bar->GetPaneText(PANE_CAPS), QStringLiteral("CAP"));
        QCOMPARE(bar->GetPaneText(PANE_NUM), QStringLiteral("NUM"));
        QCOMPARE(bar->GetPaneText(PANE_SCROLL), QStringLiteral("SCRL"));
        // Without an editor there is no position to show, so this pane starts hidden.
        QVERIFY(bar->Pane(PANE_LINE_COL)->isHidden());
        QCOMPARE(bar->GetPaneText(PANE_STRATEGY), QStringLiteral("normal order, deep retranslation"));
        // The interval is in milliseconds: the panes are refreshed every 30 seconds.
        QCOMPARE(bar->RefreshTimer().interval(), 30000);
        QVERIFY(bar->RefreshTimer().isActive());

        bar->SetPaneText(PANE_LINE_COL, QStringLiteral(" Ln 1, Col 6 "));
        QVERIFY(!bar->Pane(PANE_LINE_COL)->isHidden());
        // A single space counts as no text and hides the pane again.
        bar->SetPaneText(PANE_LINE_COL, QStringLiteral(" "));
        QVERIFY(bar->Pane(PANE_LINE_COL)->isHidden());

        // The pane reads the store only on a refresh, so the new order shows after the next line
        // and not at once.
        qel::settings::write(qel::settings::NormalOrder, 0);
        bar->Refresh();  // what the refresh timer runs
        QCOMPARE(bar->GetPaneText(PANE_STRATEGY), QStringLiteral("applicative order, deep retranslation"));
        // Puts the default back, because later tests read the same store.
        qel::settings::write(qel::settings::NormalOrder, 1);
    }

    void dateAndTimePanesUseFixedFormats() {
        // Day and month have two digits and the day name is English, whatever the locale of the
        // system.
        QCOMPARE(qel::datePaneText(QDate(1997, 3, 3)), QStringLiteral("Mon, 03.03.1997"));
        QCOMPARE(qel::datePaneText(QDate(2026, 12, 27)), QStringLiteral("Sun, 27.12.2026"));
        QCOMPARE(qel::timePaneText(QTime(14, 5)), QStringLiteral("14:05"));
        // A clock of 24 hours: midnight is 00:00, not 12:00.
        QCOMPARE(qel::timePaneText(QTime(0, 0)), QStringLiteral("00:00"));
    }
};

QEL_SHELL_TEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
