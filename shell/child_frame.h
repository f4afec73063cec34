// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of one workspace: the tree on the left, the editor at the upper
// right and the console below it.  The console keeps its preferred height
// whenever the window is laid out; the editor takes the rest.

#include "platform/frame.h"
#include "shell/workspace_views.h"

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

class CChildFrame final : public CMDIChildWnd {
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

    explicit CChildFrame(CDocument* document);
    ~CChildFrame() override;

    bool OnCreateClient(CDocument* document) override;
    void RecalcLayout() override;

    QSplitter* OuterSplitter() const { return m_pOuterSplitter; }
    QSplitter* InnerSplitter() const { return m_pInnerSplitter; }
    QWidget* TreeView() const { return m_views.tree; }
    QWidget* EditorView() const { return m_views.editor; }
    QWidget* ConsoleView() const { return m_views.console; }
    // The console with the evaluation line under it: the inner splitter's lower pane.
    QWidget* ConsolePane() const { return m_views.consolePane; }
    bool IsLayoutReady() const { return m_bLayoutReady; }
    int ConsolePreferredHeight() const { return m_views.consolePreferredHeight ? m_views.consolePreferredHeight() : 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSplitter* m_pOuterSplitter = nullptr;
    QSplitter* m_pInnerSplitter = nullptr;
    bool m_bLayoutReady = false;
    WorkspaceViews m_views;
};
