// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/child_frame.h"

#include "console/cio_view.h"
#include "editor/input_window.h"
#include "resources/icons/icons.h"
#include "resources/resource_ids.h"
#include "workspace/project.h"
#include "workspace/tree/project_view.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <exception>

using qel::ViewKind;

namespace qel {
// Holds the three views of one workspace in two nested splitters, tracks the active view and sends
// the edit commands to it. OnCreateClient builds the views and must succeed before layout and
// focus tracking can work. An event filter then drives both: a resize of the inner splitter
// divides the height anew, and focus arriving in a view makes it active. Changes of the active
// view go through SetActiveView, which emits commandStateChanged so that listeners can ask Edits()
// again. Closing is decided by QueryClose, and the destructor removes the filters before it
// deletes the views.
RowHeights childRowHeights(int height, int consoleHeight) {
    const int total = std::max(0, height);
    int editor = std::max(0, total - consoleHeight);
    // Height 240 with a console of 200 leaves 40, so the editor is raised to 50 and the console
    // gets 190. At height 30 the editor takes all 30 and the console 0.
    if (editor < CChildFrame::kEditorLayoutMinimum)
        editor = std::min(CChildFrame::kEditorLayoutMinimum, total);
    return {editor, total - editor};
}
}  // namespace qel

namespace {
// The views in the order F6 walks them.
constexpr std::array<ViewKind, 3> kPaneOrder = {ViewKind::Tree, ViewKind::Editor, ViewKind::Console};
}  // namespace

CChildFrame::CChildFrame(CProject* project) : m_pProject(project) {
    // An accepted close also destroys the window, so pointers to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(qel::icons::forResource(qel::res::IDI_APPLICATION));
    // The window menu's own keys (Ctrl+W closes, Ctrl+F4 ...) would clash
    // with the main window's accelerators; its items stay, without keys.
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions())
            action->setShortcuts({});
}

// Deleting a focused view can move the focus, and a filter still in place would then call
// SetActiveView on views that are half gone. The null check covers a window whose OnCreateClient
// failed or never ran.
CChildFrame::~CChildFrame() {
    // No more active-view tracking while the views are torn down.
    for (QWidget* view : focusTakers())
        if (view)
            view->removeEventFilter(this);
    // Closing a maximized window leaves the next one maximized, as the
    // workspace area shows one maximized window at a time.
    if (QMdiArea* area = mdiArea(); area && isMaximized())
        QTimer::singleShot(0, area, [area] {
            // Runs from the event loop, when this window has left the area and the current one is
            // its successor. With the area as context object, the call is dropped if the area goes
            // first.
            if (QMdiSubWindow* next = area->currentSubWindow(); next && !next->isMaximized())
                next->showMaximized();
        });
    // The views go first: while they are destroyed they still call the
    // links that join them to the document.
    delete m_pOuterSplitter;
    // The inner splitter was a child of the outer one and went with it, so both pointers are
    // cleared.
    m_pOuterSplitter = nullptr;
    m_pInnerSplitter = nullptr;
    m_views.links.clear();
}

// The outer splitter stays without a parent until setWidget near the end, so a failure before that
// leaves the window without a client widget and with its pointers null again.
bool CChildFrame::OnCreateClient() {
    try {
        m_pOuterSplitter = new QSplitter(Qt::Horizontal);
        m_pOuterSplitter->setObjectName(QStringLiteral("Splitter%1").arg(qel::res::ID_FIRST_PANE));
        // Dragging the handle cannot shrink a pane to nothing, so the minimum sizes set below
        // hold.
        m_pOuterSplitter->setChildrenCollapsible(false);
        m_views = createWorkspaceViews(m_pProject);

        m_pOuterSplitter->addWidget(m_views.tree);
        m_pInnerSplitter = new QSplitter(Qt::Vertical);
        m_pInnerSplitter->setObjectName(QStringLiteral("Splitter%1").arg(qel::res::ID_FIRST_PANE + 1));
        m_pInnerSplitter->setChildrenCollapsible(false);
        m_pOuterSplitter->addWidget(m_pInnerSplitter);
        m_pInnerSplitter->addWidget(m_views.editor);
        m_pInnerSplitter->addWidget(m_views.consolePane);
    } catch (const std::exception&) {
        // Still null if creating the splitter itself threw, in which case the delete does nothing.
        delete m_pOuterSplitter;
        m_pOuterSplitter = nullptr;
        m_pInnerSplitter = nullptr;
        m_views = {};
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
    // The same constants as the pane sizes: 190 + 300 wide and 100 + 200 high, thus 490 by 300.
    resize(kTreeWidth + kRightWidth, kEditorHeight + kConsoleHeight);
    watchViews();
    // Set last: resize events caused by the steps above reach RecalcLayout, which ignores them
    // until this is true.
    m_bLayoutReady = true;
    return true;
}

// The widgets that take the focus for the three views.
std::array<QWidget*, 3> CChildFrame::focusTakers() const {
    // In the tree view the inner tree widget takes the focus, not the view around it. Before the
    // views exist the entries are null.
    return {m_views.tree ? m_views.tree->treeWidget() : nullptr, m_views.editor, m_views.console};
}

// The active view follows the focus, which each view reports to its own
// window (and to nothing else); the commands follow the views.
void CChildFrame::watchViews() {
    for (QWidget* view : focusTakers())
        view->installEventFilter(this);
    // Four different signals are merged into one without arguments, so a receiver has to ask
    // Edits() for the new state.
    connect(m_views.editor, &CInputWindow::commandStateChanged, this, &CChildFrame::commandStateChanged);
    connect(m_views.editor, &CInputWindow::fileChanged, this, &CChildFrame::commandStateChanged);
    connect(m_views.console, &CIoView::selectionChanged, this, &CChildFrame::commandStateChanged);
    connect(m_views.tree, &CProjectView::selectionChanged, this, &CChildFrame::commandStateChanged);
}

void CChildFrame::InitialUpdate() {
    // A view that has already become active, for instance by receiving the focus, is left alone.
    if (m_activeView == ViewKind::None)
        SetActiveView(ViewKind::Tree);
}

// Null once the project has been destroyed, because QPointer clears itself.
CProject* CChildFrame::Project() const { return m_pProject; }

int CChildFrame::ConsolePreferredHeight() const {
    return m_views.console ? m_views.console->PreferredHeight() : CIoView::kDefaultPreferredHeight;
}

// Runs after each resize of the window or the inner splitter, so a handle position the user has
// dragged lasts only until the next one.
void CChildFrame::RecalcLayout() {
    if (!m_bLayoutReady || !m_pInnerSplitter)
        return;
    // The handle belongs to neither pane: a splitter 305 high with a handle of 5 has 300 to
    // divide, so a console preferring 200 leaves the editor 100.
    const int handle = m_pInnerSplitter->handleWidth();
    const int height = m_pInnerSplitter->height() - handle;
    if (height <= 0)
        return;
    const qel::RowHeights rows = qel::childRowHeights(height, ConsolePreferredHeight());
    m_pInnerSplitter->setSizes({rows.editor, rows.console});
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    // The inner splitter's own resize is the moment its panes are laid out.
    if (watched == m_pInnerSplitter && event->type() == QEvent::Resize)
        RecalcLayout();
    // The widget already has the focus, so SetActiveView is told not to set it again.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType())
        if (const ViewKind view = viewHolding(static_cast<QWidget*>(watched)); view != ViewKind::None)
            SetActiveView(view, false);
    // The filter only observes; whether the event goes on to the watched widget is the base
    // class's answer.
    return QMdiSubWindow::eventFilter(watched, event);
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    RecalcLayout();
}

QSize CChildFrame::sizeHint() const {
    // The larger value wins for width and height separately: a viewport of 1000 by 800 asks for at
    // least 750 by 600. Outside an area the base hint stands alone.
    const QSize own = QMdiSubWindow::sizeHint();
    const QMdiArea* area = mdiArea();
    return area ? own.expandedTo(area->viewport()->size() * 3 / 4) : own;
}

// ---- the active view ----

QWidget* CChildFrame::viewWidget(ViewKind view) const {
    switch (view) {
    case ViewKind::Tree: return m_views.tree;
    case ViewKind::Editor: return m_views.editor;
    // This is the console itself, not the pane around it, so viewHolding does not match the pane's
    // other widgets.
    case ViewKind::Console: return m_views.console;
    case ViewKind::None: break;
    }
    return nullptr;
}

// Accepts the view or any widget inside it, which is needed because the tree's focus sits in an
// inner widget.
ViewKind CChildFrame::viewHolding(const QWidget* widget) const {
    for (ViewKind view : kPaneOrder)
        if (QWidget* holder = viewWidget(view); holder && (widget == holder || holder->isAncestorOf(widget)))
            return view;
    return ViewKind::None;
}

void CChildFrame::SetActiveView(ViewKind view, bool focus) {
    QWidget* widget = viewWidget(view);
    // Also covers ViewKind::None, so this function cannot take the window back to having no active
    // view.
    if (!widget)
        return;
    if (view != m_activeView) {
        // Stored before anyone is told, so a handler that asks for the active view gets the new
        // one and a nested call for the same view does not notify again.
        m_activeView = view;
        if (view == ViewKind::Editor)
            m_views.editor->OnActivated();
        else if (m_pProject)
            m_pProject->OnViewActivated(view);
        emit commandStateChanged();
    }
    // Outside the change test, so asking for the view that is already active can still bring the
    // focus back to it.
    if (focus && !widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
}

void CChildFrame::ActivateNextPane(int step) {
    const auto at = std::find(kPaneOrder.begin(), kPaneOrder.end(), m_activeView);
    const int count = static_cast<int>(kPaneOrder.size());
    // With no active view the count starts at the tree, so a step of 1 leads to the editor.
    const int current = at == kPaneOrder.end() ? 0 : static_cast<int>(at - kPaneOrder.begin());
    // Adding the count keeps the dividend from going negative: from the tree, step -1 gives (0 - 1
    // + 3) % 3 = 2, the console.
    SetActiveView(kPaneOrder[static_cast<size_t>((current + step + count) % count)]);
}

// ---- the edit commands ----

// The tree that Insert Program and Insert File act on.
CProjectView* CChildFrame::insertTree() const {
    if (m_activeView == ViewKind::Tree)
        return m_views.tree;
    // The cast gives null when the project has no tree view or one of another type; callers then
    // do nothing.
    return m_pProject ? dynamic_cast<CProjectView*>(m_pProject->GetTreeView()) : nullptr;
}

CChildFrame::EditState CChildFrame::Edits() const {
    EditState state;
    switch (m_activeView) {
    case ViewKind::Editor: state.view = m_views.editor->Commands(); break;
    case ViewKind::Tree: state.view.cut = m_views.tree->CanCut(); break;
    case ViewKind::Console:
        state.view.copy = m_views.console->HasSelection();
        // Offered even while the console is empty, unlike Copy, which needs a selection.
        state.view.selectAll = true;
        break;
    case ViewKind::None: break;
    }
    // Kept apart from the switch because the insert commands do not depend on the tree being
    // active.
    if (const CProjectView* tree = insertTree()) {
        state.insertProgram = tree->CanInsertProgram();
        state.insertFile = tree->CanInsertFile();
    }
    return state;
}

CInputWindow* CChildFrame::ActiveEditor() const { return m_activeView == ViewKind::Editor ? m_views.editor : nullptr; }

// Acts on the active view without consulting Edits(), and does nothing when that view has no such
// command. Copy and SelectAll follow the same pattern.
void CChildFrame::Cut() {
    if (m_activeView == ViewKind::Editor)
        m_views.editor->cut();
    else if (m_activeView == ViewKind::Tree)
        m_views.tree->Cut();
}

void CChildFrame::Copy() {
    if (m_activeView == ViewKind::Editor)
        m_views.editor->copy();
    else if (m_activeView == ViewKind::Console)
        m_views.console->CopySelection();
}

void CChildFrame::SelectAll() {
    if (m_activeView == ViewKind::Editor)
        m_views.editor->selectAll();
    else if (m_activeView == ViewKind::Console)
        m_views.console->SelectAll();
}

void CChildFrame::InsertProgram() {
    if (CProjectView* tree = insertTree())
        tree->InsertProgram();
}

void CChildFrame::InsertFile() {
    if (CProjectView* tree = insertTree())
        tree->InsertFile();
}

// ---- closing ----

bool CChildFrame::isLastWindowOfItsWorkspace() const {
    const QMdiArea* area = mdiArea();
    // Outside an area no sibling can be found, so the window counts as the last one.
    if (!area)
        return true;
    const auto windows = area->subWindowList();
    return std::none_of(windows.begin(), windows.end(), [this](QMdiSubWindow* window) {
        // Subwindows of other kinds give null here and do not count; frames belong to the same
        // workspace when they share the project pointer.
        auto* other = qobject_cast<CChildFrame*>(window);
        return other && other != this && other->Project() == m_pProject;
    });
}

bool CChildFrame::QueryClose() {
    // Without a project only the editor's unsaved text can stand in the way, and without an editor
    // nothing does.
    if (!m_pProject)
        return !m_views.editor || m_views.editor->WriteBackBeforeClosing();
    return m_pProject->CanCloseWindow(isLastWindowOfItsWorkspace(), m_views.editorLink);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (!QueryClose()) {
        // Must happen before the base class sees the event, since an accepted close destroys the
        // window.
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
