// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of one workspace inside the main window: the tree on the left,
// the editor at the upper right and the console below it.  The console keeps
// its preferred height whenever the window is laid out; the editor takes the
// rest.  The window knows which of its views is active (the one that last
// had the focus) and carries the edit commands to it.

#include "core/view_kind.h"
#include "editor/input_window.h"
#include "shell/workspace_views.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <array>

class CProject;
class QSplitter;

namespace qel {
struct RowHeights {
    int editor;
    int console;
};
// The division of `height` between editor and console for a console that
// prefers `consoleHeight`: the editor's ideal height is max(0, height -
// consoleHeight), but it keeps its minimum of 50 while there is room for it.
RowHeights childRowHeights(int height, int consoleHeight);
}  // namespace qel

class CChildFrame final : public QMdiSubWindow {
    Q_OBJECT
public:
    static constexpr int kTreeWidth = 190;
    static constexpr int kTreeMinimum = 40;
    static constexpr int kRightWidth = 300;
    static constexpr int kRightMinimum = 40;
    static constexpr int kEditorHeight = 100;
    static constexpr int kEditorMinimum = 40;
    static constexpr int kEditorLayoutMinimum = 50;
    static constexpr int kConsoleHeight = 200;
    static constexpr int kConsoleMinimum = 30;

    explicit CChildFrame(CProject* project);
    ~CChildFrame() override;

    // Builds the views; false (the window is then to be discarded) when one
    // cannot be made.
    bool OnCreateClient();
    // The first showing: the caption, and the tree becomes the active view.
    void InitialUpdate();
    void RecalcLayout();

    CProject* Project() const;
    QSplitter* OuterSplitter() const { return m_pOuterSplitter; }
    QSplitter* InnerSplitter() const { return m_pInnerSplitter; }
    CProjectView* TreeView() const { return m_views.tree; }
    CInputWindow* EditorView() const { return m_views.editor; }
    CIoView* ConsoleView() const { return m_views.console; }
    // The console with the evaluation line under it: the inner splitter's lower pane.
    QWidget* ConsolePane() const { return m_views.consolePane; }
    bool IsLayoutReady() const { return m_bLayoutReady; }
    int ConsolePreferredHeight() const;

    qel::ViewKind ActiveView() const { return m_activeView; }
    // Makes `view` the active one; with `focus` it also gets the keyboard focus.
    void SetActiveView(qel::ViewKind view, bool focus = true);
    // The next (1) or previous (-1) view becomes active.
    void ActivateNextPane(int step);

    // Which edit commands the active view offers now: the editor's own, Cut
    // (removing an entry) in the tree, Copy and Select All in the console.
    // Insert Program and Insert File go to the workspace's first tree while
    // the editor or the console is active.
    struct EditState {
        CInputWindow::CommandState view;
        bool insertProgram = false;
        bool insertFile = false;
        bool operator==(const EditState&) const = default;
    };
    EditState Edits() const;
    // The editor while it is the active view, else nullptr: the commands
    // only it offers go to it.
    CInputWindow* ActiveEditor() const;
    void Cut();
    void Copy();
    void SelectAll();
    void InsertProgram();
    void InsertFile();

    // Whether the window may close now: not during an execution; its editor
    // writes its text back first (the user may refuse when that fails); the
    // last window of a workspace offers to save it.
    bool QueryClose();

    // Restored (not maximized), a window takes at least three quarters of the
    // workspace area: room for the console's height and an editor of useful
    // size below the caption. Cascade sizes the windows by this too.
    QSize sizeHint() const override;

signals:
    // What Edits() answers may have changed (another active view, another
    // selection, the editor's file or text).
    void commandStateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QWidget*, 3> focusTakers() const;
    qel::ViewKind viewHolding(const QWidget* widget) const;
    QWidget* viewWidget(qel::ViewKind view) const;
    CProjectView* insertTree() const;
    bool isLastWindowOfItsWorkspace() const;
    void watchViews();

    QPointer<CProject> m_pProject;
    QSplitter* m_pOuterSplitter = nullptr;
    QSplitter* m_pInnerSplitter = nullptr;
    bool m_bLayoutReady = false;
    WorkspaceViews m_views;
    qel::ViewKind m_activeView = qel::ViewKind::None;
};
