// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QResizeEvent>
#include <QTimer>

namespace {
// Implements the main window and its document windows on top of Qt's MDI classes. Commands enter
// through the handlers given to the action registry, and RouteCommand and RouteUpdate offer them
// to the target list that Route builds from the active view outward. That view comes from the
// active child window, which follows the keyboard focus. Activating another child or routing a
// command asks for an idle refresh, which goes back to the registry.
constexpr int kNextPane = 57680;
constexpr int kPrevPane = 57681;

// The view that holds `widget`, walking up to (not beyond) `frame`.
QWidget* viewWidgetOf(QWidget* widget, const QWidget* frame) {
    // The search starts at the widget itself, so the innermost of nested views wins.
    for (QWidget* w = widget; w && w != frame; w = w->parentWidget())
        if (dynamic_cast<CView*>(w))
            return w;
    return nullptr;
}
}  // namespace

// ---- CMDIChildWnd ----

CMDIChildWnd::CMDIChildWnd(CDocument* document) : m_pDocument(document) {
    // An accepted close deletes the window, so the destructor is where the document's frame list
    // loses it.
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_pDocument) {
        m_pDocument->AddFrame(this);
        connect(m_pDocument, &CDocument::titleChanged, this, [this] {
            for (QWidget* frame : m_pDocument->GetFrames())
                if (auto* child = qobject_cast<CMDIChildWnd*>(frame))
                    child->UpdateCaption();
        });
    }
    // The signal covers the whole application, so onFocusChanged must filter out focus moves in
    // other windows.
    connect(qApp, &QApplication::focusChanged, this, &CMDIChildWnd::onFocusChanged);
    // The window menu's own keys (Ctrl+W closes, Ctrl+F4 ...) would clash
    // with the main window's accelerators; its items stay, without keys.
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions())
            action->setShortcuts({});
}

CMDIChildWnd::~CMDIChildWnd() {
    if (m_pDocument)
        m_pDocument->RemoveFrame(this);
    // Closing a maximized window leaves the next one maximized, as the
    // workspace area shows one maximized window at a time.
    if (QMdiArea* area = mdiArea(); area && isMaximized())
        QTimer::singleShot(0, area, [area] {
            // Runs from the event loop, once the area has settled on its next window. With the
            // area as context, the call is dropped if the area is destroyed first.
            if (QMdiSubWindow* next = area->currentSubWindow(); next && !next->isMaximized())
                next->showMaximized();
        });
}

// The view is stored as a QWidget because QPointer tracks only QObjects. The cast across to CView
// gives null once that widget is destroyed.
CView* CMDIChildWnd::GetActiveView() const { return dynamic_cast<CView*>(m_activeViewWidget.data()); }

void CMDIChildWnd::SetActiveView(CView* view, bool focus) {
    auto* widget = dynamic_cast<QWidget*>(view);
    CView* old = GetActiveView();
    if (view != old) {
        // Stored before the notifications, so that a handler asking GetActiveView already gets the
        // new view.
        m_activeViewWidget = widget;
        if (old)
            old->OnActivateView(false);
        if (view)
            view->OnActivateView(true);
        emit activeViewChanged(view);
    }
    // Also reached when the view was already active, so a repeated call can bring the focus back.
    // The focus change re-enters through onFocusChanged, which finds this view stored and notifies
    // nobody again.
    if (focus && widget && !widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
}

std::vector<CView*> CMDIChildWnd::GetViews() const {
    std::vector<CView*> views;
    // Searches the whole widget tree on each call, so views created or removed since the last call
    // are accounted for.
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* view = dynamic_cast<CView*>(w))
            views.push_back(view);
    return views;
}

void CMDIChildWnd::InitialUpdateFrame() {
    for (CView* view : GetViews())
        view->OnInitialUpdate();
    UpdateCaption();
    // OnInitialUpdate may already have activated a view, and that choice is kept. The views are
    // collected again because the updates may also have changed them.
    if (!GetActiveView()) {
        const auto views = GetViews();
        if (!views.empty())
            SetActiveView(views.front());
    }
}

void CMDIChildWnd::UpdateCaption() {
    if (!m_pDocument)
        return;
    QString caption = m_pDocument->GetTitle();
    const auto& frames = m_pDocument->GetFrames();
    // With the title "notes" and two frames, the second has index 1 and shows "notes:2". A
    // document with a single frame shows the bare title.
    if (frames.size() > 1) {
        const auto index = std::find(frames.begin(), frames.end(), this) - frames.begin();
        caption += QStringLiteral(":%1").arg(index + 1);
    }
    setWindowTitle(caption);
}

void CMDIChildWnd::onFocusChanged(QWidget*, QWidget* now) {
    // `now` is null when the application loses the focus; the active view then stays, so commands
    // still have a target.
    if (!now || !isAncestorOf(now))
        return;
    // The focus is already in place, so only the activation follows it. A widget outside any view
    // leaves the active view unchanged.
    if (QWidget* viewWidget = viewWidgetOf(now, this))
        SetActiveView(dynamic_cast<CView*>(viewWidget), false);
}

void CMDIChildWnd::activatePane(int step) {
    const auto views = GetViews();
    if (views.empty())
        return;
    const auto it = std::find(views.begin(), views.end(), GetActiveView());
    const int count = static_cast<int>(views.size());
    const int current = it == views.end() ? 0 : static_cast<int>(it - views.begin());
    // Adding count keeps the dividend from going negative, as % keeps the sign in C++: with three
    // views, stepping back from 0 gives (0 - 1 + 3) % 3 = 2. Without an active view the step
    // counts from index 0.
    SetActiveView(views[static_cast<size_t>((current + step + count) % count)]);
}

bool CMDIChildWnd::OnCommand(int id) {
    if (id == kNextPane || id == kPrevPane) {
        activatePane(id == kNextPane ? 1 : -1);
        return true;
    }
    return false;
}

bool CMDIChildWnd::OnUpdateCommand(CCmdUI& ui) {
    if (ui.m_nID == kNextPane || ui.m_nID == kPrevPane) {
        // With fewer than two views there is no other pane to go to. The result is still true,
        // since the state was decided here.
        ui.Enable(GetViews().size() > 1);
        return true;
    }
    return false;
}

void CMDIChildWnd::closeEvent(QCloseEvent* event) {
    // The document decides first; ignoring the event keeps the window open and so also prevents
    // its deletion.
    if (m_pDocument && !m_pDocument->CanCloseFrame(this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

QSize CMDIChildWnd::sizeHint() const {
    const QSize own = QMdiSubWindow::sizeHint();
    const QMdiArea* area = mdiArea();
    // Width and height are compared separately: a 1000 x 800 viewport gives 750 x 600, and an own
    // hint of 300 x 700 then yields 750 x 700.
    return area ? own.expandedTo(area->viewport()->size() * 3 / 4) : own;
}

void CMDIChildWnd::resizeEvent(QResizeEvent* event) {
    // The base class lays out the window's interior first, so RecalcLayout works with the new
    // geometry.
    QMdiSubWindow::resizeEvent(event);
    RecalcLayout();
}

// ---- CMDIFrameWnd ----

CMDIFrameWnd::CMDIFrameWnd(QWidget* parent)
    : QMainWindow(parent), m_pMdiArea(new QMdiArea(this)), m_pActions(new CActionRegistry(this)) {
    m_pMdiArea->setObjectName(QStringLiteral("WorkspaceArea"));
    m_pMdiArea->setBackground(QColor(0xdf, 0xe3, 0xe8));
    setCentralWidget(m_pMdiArea);
    m_pActions->setCommandHandler([this](int id) { RouteCommand(id); });
    m_pActions->setStateHandler([this](CCmdUI& ui) { RouteUpdate(ui); });
    // Must exist before the activation handler below can run, as that handler uses m_pIdle.
    m_pIdle = new CIdleUpdater([this] { OnIdleUpdate(); }, this);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // A null window, or one that is not a CMDIChildWnd, is reported as a null child.
        emit activeChildChanged(qobject_cast<CMDIChildWnd*>(window));
        m_pIdle->request();
    });
}

// The area's child windows go when the base widget destroys its children, after
// the derived frame is gone: their activation changes must reach nothing.
CMDIFrameWnd::~CMDIFrameWnd() { DisconnectActivation(); }

void CMDIFrameWnd::DisconnectActivation() {
    // Cuts both links: the area's signals to this frame, and this frame's signal to its listeners.
    // A second call finds nothing left to cut, so the base destructor may repeat it.
    m_pMdiArea->disconnect(this);
    disconnect(this, &CMDIFrameWnd::activeChildChanged, nullptr, nullptr);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    auto* active = qobject_cast<CMDIChildWnd*>(m_pMdiArea->activeSubWindow());
    if (active)
        return active;
    // While the main window itself is inactive the area reports no active
    // window; the current one is still the one to route to.
    return qobject_cast<CMDIChildWnd*>(m_pMdiArea->currentSubWindow());
}

QList<CMDIChildWnd*> CMDIFrameWnd::ChildFrames() const {
    QList<CMDIChildWnd*> frames;
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList())
        if (auto* child = qobject_cast<CMDIChildWnd*>(window))
            frames << child;
    return frames;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const {
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

CView* CMDIFrameWnd::GetActiveView() const {
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

CommandRoute CMDIFrameWnd::Route() {
    // Built anew for each command, so a change of window or view takes effect at once.
    CommandRoute route;
    if (CMDIChildWnd* child = MDIGetActive()) {
        if (CView* view = child->GetActiveView())
            route.push_back(view);
        if (CDocument* document = child->GetActiveDocument())
            route.push_back(document);
        if (child->GetActiveDocument())
            route.push_back(m_pDocumentCommands);
        route.push_back(child);
    }
    route.push_back(this);
    route.push_back(m_pApplication);
    return route;
}

bool CMDIFrameWnd::RouteCommand(int id) {
    const bool handled = routeCommand(Route(), id);
    // Asked for whether or not a target handled the command. The refresh is only scheduled here,
    // so it does not run inside the command.
    m_pIdle->request();
    return handled;
}

void CMDIFrameWnd::RouteUpdate(CCmdUI& ui) { routeUpdate(Route(), ui); }

void CMDIFrameWnd::OnIdleUpdate() { m_pActions->refresh(); }
