// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's construction: actions, menus, bars and the status bar,
// the menu bar that follows the workspace windows, the title, the bars'
// layout, the context menu of the bars, dropped files and the help window.
#include "shell/main_frame.h"

#include "core/install_layout.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "resources/icons/icons.h"
#include "resources/menus.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "runs/run_indicator_bar.h"
#include "shell/child_frame.h"
#include "shell/qel_app.h"
#include "shell/recent_file_list.h"
#include "shell/status_bar.h"
#include "shell/text_field_keys.h"
#include "workspace/project.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <memory>

using namespace qel::res;

namespace {

// Bounds the block of consecutive ids from ID_RECENT_FIRST. Creating, placing and filling the
// recent entries loop over this same range, so list entry i is shown by action ID_RECENT_FIRST +
// i.
constexpr int kRecentShown = CRecentFileList::kMaxEntries;
// SaveBarState and RestoreBarState share this section; under a changed name, layouts saved earlier
// are no longer found.
const char* const kBarSection = "Settings\\Bars\\Summary";

bool menuHolds(int menuId, int popupIndex, int id) {
    const auto& items = menu(menuId)[static_cast<size_t>(popupIndex)].items;
    return std::any_of(items.begin(), items.end(), [id](const MenuItem& item) { return item.id == id; });
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent), m_pMdiArea(new QMdiArea(this)) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(loadString(IDS_APP_TITLE));
    setWindowIcon(qel::icons::application());
    m_pMdiArea->setObjectName(QStringLiteral("WorkspaceArea"));
    m_pMdiArea->setBackground(QColor(0xdf, 0xe3, 0xe8));
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdiArea);
    createActions();
    connectActions();
    createMenus();
    createToolBars();
    createStatusBar();
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    setAcceptDrops(true);
    // Right clicks over the bars are seen before any widget handles them.
    qApp->installEventFilter(this);
    new CTextFieldKeys(this);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::onSubWindowActivated);
    RestoreBarState();
    updateMenus();
}

// The workspace windows go before the frame's own parts: no activation or
// state change of theirs may reach a half-destroyed frame.
CMainFrame::~CMainFrame() {
    m_pMdiArea->disconnect(this);
    qApp->removeEventFilter(this);
    // Closed windows wait for their deletion outside the area's list.
    for (CChildFrame* window : m_pMdiArea->findChildren<CChildFrame*>())
        window->disconnect(this);
    qDeleteAll(ChildFrames());
    if (CQelApp* app = CQelApp::instance(); app && app->RunIndicator() == static_cast<CRunIndicatorBar*>(m_pRunBar))
        app->SetRunIndicator(nullptr);
}

// ---- creation ----

QAction* CMainFrame::makeAction(int id) {
    if (QAction* existing = Action(id))
        return existing;
    auto* action = new QAction(this);
    action->setData(id);
    action->setStatusTip(promptOf(id));
    action->setToolTip(tooltipOf(id));
    action->setIconText(tooltipOf(id));
    if (const QIcon icon = qel::icons::forCommand(id); !icon.isNull())
        action->setIcon(icon);
    // Context help (Shift+F1, then a click on a button or menu item) shows
    // the command's prompt.
    if (const QString prompt = promptOf(id); !prompt.isEmpty())
        action->setWhatsThis(prompt);
    // Keys belong to the whole main window, whichever pane has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    m_actions.emplace(id, action);
    return action;
}

QAction* CMainFrame::Action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::createActions() {
    // Texts of menu IDR_MAINFRAME last, so the state without workspace is
    // complete; menu IDR_WORKSPACE's own texts are applied when it is shown.
    for (int menuId : {IDR_WORKSPACE, IDR_MAINFRAME})
        for (const Popup& popup : menu(menuId))
            for (const MenuItem& item : popup.items)
                if (item.id > 0)
                    makeAction(item.id)->setText(QString::fromUtf8(item.text));
    for (int barId : {ID_BAR_TOOLBAR, ID_BAR_BUILD})
        for (int id : toolbar(barId))
            if (id != 0)
                makeAction(id);
    std::map<int, QList<QKeySequence>> keys;
    for (const Accelerator& accelerator : accelerators())
        keys[accelerator.id] << QKeySequence(QString::fromLatin1(accelerator.key), QKeySequence::PortableText);
    for (const auto& [id, sequences] : keys) {
        QAction* action = makeAction(id);
        action->setShortcuts(sequences);
        // Accelerators without a menu item (help, panes) need a window to live in.
        addAction(action);
    }
    for (int id = ID_RECENT_FIRST; id < ID_RECENT_FIRST + kRecentShown; ++id)
        makeAction(id);
    for (auto& [id, action] : m_actions)
        if (action->toolTip().isEmpty()) {
            QString plain = action->text().section(QLatin1Char('\t'), 0, 0);
            plain.remove(QLatin1Char('&'));
            action->setToolTip(plain);
            action->setIconText(plain);
        }
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_BUILD_BAR, ID_VIEW_STATUS_BAR, ID_VIEW_RUN_ICON, ID_PAUSE})
        Action(id)->setCheckable(true);
    Action(ID_EXIT)->setMenuRole(QAction::QuitRole);
    Action(ID_ABOUT)->setMenuRole(QAction::AboutRole);
}

QMenu* CMainFrame::buildPopup(const char* title, int menuId, int popupIndex) {
    auto* popup = new QMenu(QString::fromUtf8(title), this);
    popup->setObjectName(QStringLiteral("Menu%1_%2").arg(menuId).arg(popupIndex));
    popup->setToolTipsVisible(false);
    for (const MenuItem& item : menu(menuId)[static_cast<size_t>(popupIndex)].items) {
        if (item.id == MENU_SEPARATOR) {
            popup->addSeparator();
        } else if (item.id == MENU_RECENT_FILES) {
            for (int id = ID_RECENT_FIRST; id < ID_RECENT_FIRST + kRecentShown; ++id)
                popup->addAction(Action(id));
        } else {
            popup->addAction(Action(item.id));
        }
    }
    const bool hasRecent = menuHolds(menuId, popupIndex, MENU_RECENT_FILES);
    // The menu with New Window lists the open windows.
    const bool hasWindowList = menuId == IDR_WORKSPACE && menuHolds(menuId, popupIndex, ID_WINDOW_NEW);
    connect(popup, &QMenu::aboutToShow, this, [this, popup, hasRecent, hasWindowList, menuId] {
        // The items' texts of this menu bar (the two bars share their
        // actions), then what the workspace's state makes of them.
        applyMenuTexts(menuId);
        if (hasRecent)
            fillRecentFiles();
        if (hasWindowList)
            fillWindowList(popup);
        updateMenus();
    });
    return popup;
}

void CMainFrame::createMenus() {
    const auto& noWorkspace = menu(IDR_MAINFRAME);
    for (int i = 0; i < static_cast<int>(noWorkspace.size()); ++i)
        m_noWorkspaceMenus << buildPopup(noWorkspace[static_cast<size_t>(i)].title, IDR_MAINFRAME, i);
    const auto& workspace = menu(IDR_WORKSPACE);
    for (int i = 0; i < static_cast<int>(workspace.size()); ++i)
        m_workspaceMenus << buildPopup(workspace[static_cast<size_t>(i)].title, IDR_WORKSPACE, i);
    // Serves as the list of actions from which createPopupMenu fills the menus it hands out.
    m_pBarMenu = buildPopup(menu(IDR_BAR_MENU)[0].title, IDR_BAR_MENU, 0);
}

void CMainFrame::createToolBars() {
    auto makeBar = [this](int barId, const QString& title) {
        auto* bar = new QToolBar(title, this);
        bar->setObjectName(QStringLiteral("ToolBar%1").arg(barId));
        bar->setIconSize(QSize(20, 20));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        for (int id : toolbar(barId)) {
            if (id == 0)
                bar->addSeparator();
            else
                bar->addAction(Action(id));
        }
        addToolBar(Qt::TopToolBarArea, bar);
        connect(bar, &QToolBar::visibilityChanged, this, &CMainFrame::updateMenus);
        return bar;
    };
    m_pToolBar = makeBar(ID_BAR_TOOLBAR, QStringLiteral("Toolbar"));
    m_pBuildBar = makeBar(ID_BAR_BUILD, QStringLiteral("BuildBar"));

    auto* runBar = new CRunIndicatorBar(this);
    runBar->setWindowTitle(QStringLiteral("Run-Icon"));
    addToolBar(Qt::TopToolBarArea, runBar);
    runBar->Setup();
    if (CQelApp* app = CQelApp::instance())
        app->SetRunIndicator(runBar);
    m_pRunBar = runBar;
    m_pRunBar->setObjectName(QStringLiteral("RunBar%1").arg(ID_BAR_RUN));
    m_pRunBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_pRunBar->setToolTip(tooltipOf(ID_RUNNING_INDICATOR));
    m_pRunBar->setStatusTip(promptOf(ID_RUNNING_INDICATOR));
    connect(m_pRunBar, &QToolBar::visibilityChanged, this, &CMainFrame::updateMenus);
}

void CMainFrame::createStatusBar() {
    m_pStatusBar = new CMainStatusBar(this);
    setStatusBar(m_pStatusBar);
}

// ---- menu bar and title ----

QList<QMenu*> CMainFrame::Menus(int menuId) const {
    // Any id other than IDR_WORKSPACE yields the popups without workspace; there is no empty
    // result for an unknown id.
    return menuId == IDR_WORKSPACE ? m_workspaceMenus : m_noWorkspaceMenus;
}

void CMainFrame::applyMenuTexts(int menuId) {
    for (const Popup& popup : menu(menuId))
        for (const MenuItem& item : popup.items)
            if (item.id > 0)
                Action(item.id)->setText(QString::fromUtf8(item.text));
}

void CMainFrame::updateMenuBar() {
    const int wanted = activeMdiChild() ? IDR_WORKSPACE : IDR_MAINFRAME;
    if (wanted == m_nCurrentMenu)
        return;
    m_nCurrentMenu = wanted;
    menuBar()->clear();
    for (QMenu* popup : Menus(wanted))
        menuBar()->addMenu(popup);
    applyMenuTexts(wanted);
}

void CMainFrame::updateTitle() {
    // A maximized workspace window puts its own caption into the main
    // window's title ("Qelwright - [caption]"); otherwise the active
    // workspace's title follows the application's name.
    const QString app = loadString(IDS_APP_TITLE);
    const CChildFrame* child = activeMdiChild();
    QString title = app;
    if (child && child->isMaximized())
        title = QStringLiteral("%1 - [%2]").arg(app, child->windowTitle());
    else if (const CProject* project = ActiveWorkspace())
        title = app + QStringLiteral(" - ") + project->GetCaption();
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CMainFrame::fillRecentFiles() {
    const CRecentFileList& list = recentFileList();
    for (int i = 0; i < kRecentShown; ++i) {
        QAction* action = Action(ID_RECENT_FIRST + i);
        if (list.Entries().isEmpty() && i == 0) {
            action->setText(QStringLiteral("Recent Workspaces"));
            action->setVisible(true);
            continue;
        }
        action->setVisible(i < list.Entries().size());
        if (i < list.Entries().size()) {
            action->setText(list.MenuText(i));
            action->setStatusTip(list.Entries()[i]);
        }
    }
}

void CMainFrame::fillWindowList(QMenu* menu) {
    qDeleteAll(m_windowListActions);
    m_windowListActions.clear();
    const auto windows = m_pMdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowListActions << menu->addSeparator();
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        QString text = window->windowTitle();
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(text));
        entry->setCheckable(true);
        entry->setChecked(window == m_pMdiArea->currentSubWindow());
        connect(entry, &QAction::triggered, this, [this, window] { m_pMdiArea->setActiveSubWindow(window); });
        m_windowListActions << entry;
    }
}

// ---- bars ----

void CMainFrame::SaveBarState() const {
    // The layout is binary data, so it is stored as Base64 text, which RestoreBarState decodes.
    qel::settings::writeString(kBarSection, "State", saveState().toBase64().toStdString());
    // saveState covers toolbars and dock widgets but not the status bar, hence a value of its own.
    // isVisibleTo gives the bar's own state even while the main window is hidden, when isVisible
    // would be false.
    qel::settings::writeInt(kBarSection, "StatusBar", m_pStatusBar->isVisibleTo(this) ? 1 : 0);
}

void CMainFrame::RestoreBarState() {
    const std::string state = qel::settings::readString(kBarSection, "State", "");
    if (!state.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    m_pStatusBar->setVisible(qel::settings::readInt(kBarSection, "StatusBar", 1) != 0);
    updateMenus();
}

// The toolbar and the build bar are also disabled while hidden.
void CMainFrame::toggleBar(QWidget* bar) {
    const bool show = bar->isHidden();
    bar->setEnabled(show);
    bar->setVisible(show);
    updateMenus();
}

void CMainFrame::toggleToolBar() { toggleBar(m_pToolBar); }
void CMainFrame::toggleBuildBar() { toggleBar(m_pBuildBar); }

void CMainFrame::toggleStatusBar() {
    m_pStatusBar->setVisible(m_pStatusBar->isHidden());
    updateMenus();
}

void CMainFrame::toggleRunBar() {
    m_pRunBar->setVisible(m_pRunBar->isHidden());
    updateMenus();
}

QMenu* CMainFrame::createPopupMenu() {
    // The menu is shared and owned by the frame; the caller deletes what it
    // gets, so it gets a fresh one holding the shared actions.
    updateMenus();
    auto* popup = new QMenu(this);
    popup->addActions(m_pBarMenu->actions());
    return popup;
}

// What a right click over `widget` shows: the bar menu over the control
// bars (buttons included, even disabled ones, which get no events of their
// own), nothing over the menu bar, and otherwise whatever the widget offers.
CMainFrame::BarClick CMainFrame::barClickOver(const QWidget* widget) const {
    // Climbs from the clicked widget through its parents, so a button inside a toolbar is found by
    // way of that toolbar. Reaching the frame itself, or starting from null, gives NotABar.
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<const QMenuBar*>(w))
            return BarClick::Nothing;
        if (w == m_pToolBar || w == m_pBuildBar || w == m_pRunBar || w == m_pStatusBar)
            return BarClick::BarMenu;
    }
    return BarClick::NotABar;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWidgetType())
        reactivateAfter(static_cast<QWidget*>(watched));
    if (event->type() == QEvent::ContextMenu && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == this) {
            switch (barClickOver(widget)) {
            case BarClick::BarMenu: {
                auto* contextEvent = static_cast<QContextMenuEvent*>(event);
                std::unique_ptr<QMenu> popup(createPopupMenu());
                popup->exec(contextEvent->globalPos());
                return true;
            }
            case BarClick::Nothing: return true;
            case BarClick::NotABar: break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Without a window manager (and under some tiling ones) no window gets the
// keyboard back when a dialog or message box closes; the dialog still open
// under it, or else the main window, takes it, so keys work again at once.
void CMainFrame::reactivateAfter(QWidget* closed) {
    if (!closed->isWindow() || closed == this || !isVisible())
        return;
    // Menus and tooltips are windows too and hide often; only dialogs, message boxes among them,
    // and the splash screen count as closing here.
    if (!qobject_cast<QDialog*>(closed) && closed->windowType() != Qt::SplashScreen)
        return;
    // The window is still in the middle of hiding, so the check waits for the next turn of the
    // event loop. The closed widget is not captured, as it may be deleted by then, and naming this
    // as context drops the call if the frame is gone.
    QTimer::singleShot(0, this, [this] {
        QWidget* active = QApplication::activeWindow();
        // If another visible window already has the keyboard, it keeps it.
        if (!isVisible() || (active && active->isVisible()))
            return;
        // A modal dialog that is still open blocks the main window, so it must come first.
        QWidget* next = QApplication::activeModalWidget();
        (next ? next : this)->activateWindow();
    });
}

// ---- help ----

namespace qel {
QString findHelpGuide(const QString& programFolder) {
    const QFileInfo guide(layout::layoutFor(programFolder.toStdString()).guide);
    return guide.isFile() ? guide.canonicalFilePath() : QString();
}
}  // namespace qel

void CMainFrame::showHelp() {
    const QString guide = qel::findHelpGuide(QCoreApplication::applicationDirPath());
    QFile file(guide);
    // The empty name is ruled out before open is tried. A guide that is found but cannot be read
    // ends in the same message as a missing one.
    if (!guide.isEmpty() && file.open(QIODevice::ReadOnly)) {
        showHelpText(QString::fromUtf8(file.readAll()));
        return;
    }
    qel::showMessage(QStringLiteral("No help is installed for Qelwright."), qel::MessageIcon::Information);
}

void CMainFrame::showHelpText(const QString& markdown) {
    // One help window at a time: a second request brings the open one forward and does not use the
    // new text.
    if (m_pHelpWindow) {
        m_pHelpWindow->raise();
        m_pHelpWindow->activateWindow();
        return;
    }
    auto* window = new QDialog(this);
    // Closing deletes the dialog, and the QPointer m_pHelpWindow then becomes null by itself, so
    // the next request builds a new window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Qelwright Help"));
    auto* text = new QTextBrowser(window);
    text->setOpenExternalLinks(true);
    text->setMarkdown(markdown);
    text->document()->setDocumentMargin(14);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    QSize size(760, 680);
    // Keeps the window within nine tenths of the free screen area. With 800 by 600 free, the limit
    // is 720 by 540 and applies in both directions; on a large screen 760 by 680 stands.
    if (const QScreen* shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 9 / 10);
    window->resize(size);
    m_pHelpWindow = window;
    window->show();
    // Without a window manager a new window gets no keyboard by itself;
    // with it, Escape closes the help.
    window->activateWindow();
}

// A window that leaves the maximized state returns to a place wholly on the
// screen: its title bar never above the top, its frame within the free area.
void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // The window manager puts the window back in a few steps; each is
    // looked at, and the first that leaves the screen is set right.
    if (change->oldState() & (Qt::WindowMaximized | Qt::WindowFullScreen) &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        m_nFrameChecks = kFrameChecks;
        QTimer::singleShot(0, this, &CMainFrame::keepFrameOnScreen);
    }
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    checkFrameAfterRestore();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    checkFrameAfterRestore();
}

void CMainFrame::checkFrameAfterRestore() {
    if (m_nFrameChecks <= 0)
        return;
    --m_nFrameChecks;
    QTimer::singleShot(0, this, &CMainFrame::keepFrameOnScreen);
}

void CMainFrame::keepFrameOnScreen() {
    const QScreen* shown = screen();
    if (!shown || isMaximized() || isMinimized())
        return;
    const QRect free = shown->availableGeometry();
    const QRect frame = frameGeometry();

    if (free.contains(frame))
        return;
    m_nFrameChecks = 0;
    // The frame's own parts (title bar, borders) around the client area.
    const QSize decoration = frame.size() - size();
    const QSize client = size().boundedTo(free.size() - decoration);
    resize(client);
    const QSize outer = client + decoration;
    move(std::clamp(frame.left(), free.left(), free.right() + 1 - outer.width()),
         std::clamp(frame.top(), free.top(), free.bottom() + 1 - outer.height()));
}

// ---- closing and dropping ----

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Saved before the handler is asked, so the layout is stored even when the window then stays
    // open.
    SaveBarState();
    // The handler may save and close the workspaces; false from it cancels the close. With no
    // handler set, the window closes without asking.
    if (m_onClose && !m_onClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends a drop only to a widget that accepted the drag on entry. Any URL is let in here;
    // dropEvent sorts out the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    QStringList paths;
    // From a mixed drop only the local files are kept, in their given order; if none are left, the
    // drop is not accepted and no signal goes out.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit filesDropped(paths);
}
