// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/child_frame.h"

#include "resources/icons/icons.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QEvent>
#include <QSplitter>
#include <algorithm>
#include <exception>

namespace qel {
RowHeights childRowHeights(int height, int consoleHeight) {
    const int total = std::max(0, height);
    int editor = std::max(0, total - consoleHeight);
    if (editor < CChildFrame::kEditorLayoutMinimum)
        editor = std::min(CChildFrame::kEditorLayoutMinimum, total);
    return {editor, total - editor};
}
}  // namespace qel

CChildFrame::CChildFrame(CDocument* document) : CMDIChildWnd(document) {
    setWindowIcon(qel::icons::forResource(qel::res::IDI_APPLICATION));
}

CChildFrame::~CChildFrame() {
    // No more active-view tracking while the views are torn down.
    QObject::disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The views go first: while they are destroyed they still call the
    // adapters that join them to the document.
    delete m_pOuterSplitter;
    m_pOuterSplitter = nullptr;
    m_pInnerSplitter = nullptr;
    m_views.keepAlive.clear();
}

bool CChildFrame::OnCreateClient(CDocument* document) {
    try {
        m_pOuterSplitter = new QSplitter(Qt::Horizontal);
        m_pOuterSplitter->setObjectName(QStringLiteral("Splitter%1").arg(qel::res::ID_FIRST_PANE));
        m_pOuterSplitter->setChildrenCollapsible(false);
        m_views = createWorkspaceViews(document, this);

        m_pOuterSplitter->addWidget(m_views.tree);
        m_pInnerSplitter = new QSplitter(Qt::Vertical);
        m_pInnerSplitter->setObjectName(QStringLiteral("Splitter%1").arg(qel::res::ID_FIRST_PANE + 1));
        m_pInnerSplitter->setChildrenCollapsible(false);
        m_pOuterSplitter->addWidget(m_pInnerSplitter);
        m_pInnerSplitter->addWidget(m_views.editor);
        m_pInnerSplitter->addWidget(m_views.consolePane);
    } catch (const std::exception&) {
        delete m_pOuterSplitter;
        m_pOuterSplitter = nullptr;
        m_pInnerSplitter = nullptr;
        m_views.keepAlive.clear();
        return false;
    }

    m_views.tree->setWhatsThis(
        QStringLiteral("The workspace tree: programs with their input, translation and output files, libraries and "
                       "descriptions. Double-click a file to edit it; right-click for Cut and the Insert commands."));
    m_views.editor->setWhatsThis(
        QStringLiteral("The editor: the file opened from the tree. It is saved when it loses the focus, before a "
                       "compile (F7) and before a run (F5)."));
    m_views.console->setWhatsThis(
        QStringLiteral("The console: what the compiler and the interpreter write. Double-click a compiler message to "
                       "go to its line in the editor."));
    m_views.tree->setMinimumWidth(kTreeMinimum);
    m_pInnerSplitter->setMinimumWidth(kRightMinimum);
    m_views.editor->setMinimumHeight(kEditorMinimum);
    m_views.consolePane->setMinimumHeight(kConsoleMinimum);
    m_pInnerSplitter->setSizes({kEditorHeight, kConsoleHeight});
    m_pOuterSplitter->setSizes({kTreeWidth, kRightWidth});
    // A larger window widens the right side; the tree keeps its width.
    m_pOuterSplitter->setStretchFactor(0, 0);
    m_pOuterSplitter->setStretchFactor(1, 1);
    m_pInnerSplitter->installEventFilter(this);
    setWidget(m_pOuterSplitter);
    resize(kTreeWidth + kRightWidth, kEditorHeight + kConsoleHeight);
    m_bLayoutReady = true;
    return true;
}

void CChildFrame::RecalcLayout() {
    if (!m_bLayoutReady || !m_pInnerSplitter || !m_views.consolePreferredHeight)
        return;
    const int handle = m_pInnerSplitter->handleWidth();
    const int height = m_pInnerSplitter->height() - handle;
    if (height <= 0)
        return;
    const qel::RowHeights rows = qel::childRowHeights(height, m_views.consolePreferredHeight());
    m_pInnerSplitter->setSizes({rows.editor, rows.console});
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    // The inner splitter's own resize is the moment its panes are laid out.
    if (watched == m_pInnerSplitter && event->type() == QEvent::Resize)
        RecalcLayout();
    return CMDIChildWnd::eventFilter(watched, event);
}
