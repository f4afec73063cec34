// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qel_app.h"

#include "engine/build_stamp.h"
#include "explorer/run_explorer.h"
#include "platform/killable_run.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "platform/ui_thread.h"
#include "platform/worker_thread.h"
#include "resources/icons/icons.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "shell/main_frame.h"
#include "shell/recent_file_list.h"
#include "shell/source_opening.h"
#include "shell/splash_window.h"
#include "shell/workspace_views.h"
#include "workspace/project.h"

#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QScreen>
#include <QSessionManager>
#include <cerrno>

using namespace qel::res;

namespace qel {
QString exitPromptText(int processes, int threads) {
    return QStringLiteral(
               "There are still some Threads/Process runing.\n"
               "Process : %1\n"
               "Thread(s): %2\n"
               "Do you want to kill them?")
        .arg(processes)
        .arg(threads);
}

QString namedFile(const QStringList& arguments) {
    for (const QString& argument : arguments)
        if (!argument.startsWith(QLatin1Char('-')))
            return argument;
    return {};
}

QString fileBuildStamp(const QString& programPath) {
    const QFileInfo info(programPath);
    if (programPath.isEmpty() || !info.exists())
        return QStringLiteral("0.1b");
    return info.lastModified().toLocalTime().toString(QStringLiteral("yyMMddHHmm"));
}
}  // namespace qel

CQelApp::CQelApp(int& argc, char** argv) : QApplication(argc, argv) {
    // An exception that escapes a worker thread's body shows in a box.
    qel::setThreadFailureReport([](const char* what) {
        qel::showMessage(QStringLiteral("A worker thread ended with an error: %1").arg(QString::fromLocal8Bit(what)),
                         qel::MessageIcon::Error);
    });
    ConnectSession();
}

CQelApp::~CQelApp() {
    // The windows go before the services they call.
    m_pMainFrame.reset();
    qel::setThreadFailureReport({});
}

CQelApp* CQelApp::instance() { return qobject_cast<CQelApp*>(QCoreApplication::instance()); }

QPrinter* CQelApp::Printer() {
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_pPrinter.get();
}

// The session manager asks before the user logs out.
void CQelApp::ConnectSession() {
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!m_pMainFrame || !manager.allowsInteraction())
            return;
        const bool ok = QueryEndSession();
        manager.release();
        if (!ok)
            manager.cancel();
    });
}

// The run explorer docks in the main window; its place comes back with the
// other bars'.
void CQelApp::InstallRunExplorer() {
    QList<QMenu*> viewMenus;
    QAction* toolbarToggle = m_pMainFrame->Action(ID_VIEW_TOOLBAR);
    for (int menuId : {IDR_MAINFRAME, IDR_WORKSPACE})
        for (QMenu* menu : m_pMainFrame->Menus(menuId))
            if (menu->actions().contains(toolbarToggle))
                viewMenus << menu;
    auto* explorer = qel::explorer::installRunExplorer(m_pMainFrame.get(), viewMenus, m_pMainFrame->BuildBar());
    connect(m_pMainFrame.get(), &CMainFrame::activeWorkspaceChanged, explorer,
            &qel::explorer::CRunExplorer::followWorkspace);
    m_pMainFrame->RestoreBarState();
}

bool CQelApp::InitInstance(const QStringList& arguments) {
    QCoreApplication::setOrganizationName(QStringLiteral("TRVA"));
    QCoreApplication::setApplicationName(loadString(IDS_APP_TITLE));
    // No display name: the window system would append it to every title,
    // and the main window's title already begins with the program's name.
    // Message boxes and dialogs without a parent show the program's icon too.
    QApplication::setWindowIcon(qel::icons::application());

    CSplashWindow::EnableSplash(qel::settings::read(qel::settings::ShowSplashScreen) == 1);
    recentFileList().Read();
    m_nNumPreviewPages = qel::settings::read(qel::settings::PreviewPages);

    m_pMainFrame = std::make_unique<CMainFrame>();
    CSplashWindow::ShowSplash(m_pMainFrame.get());
    m_pMainFrame->SetCloseHandler([this] { return OnCloseMainWindow(); });
    InstallRunExplorer();
    installWorkspaceServices([this] { return m_pMainFrame != nullptr; });
    connect(m_pMainFrame.get(), &CMainFrame::filesDropped, m_pMainFrame.get(), [this](const QStringList& paths) {
        for (const QString& path : paths)
            OpenFromDesktop(path);
    });

    // Without a window manager a maximize request does nothing; the window
    // then at least covers the screen's free area.
    if (QScreen* screen = m_pMainFrame->screen())
        m_pMainFrame->setGeometry(screen->availableGeometry());
    m_pMainFrame->showMaximized();
    // Keys work at once, also where no window manager hands out the focus.
    m_pMainFrame->activateWindow();
    m_pMainFrame->repaint();
    if (CSplashWindow* splash = CSplashWindow::Current())
        splash->raise();

    const QString named = qel::namedFile(arguments);
    // A source (a program or library opened from a file manager) goes to the
    // last workspace when that lists it, else into a new untitled one.
    if (!named.isEmpty() && !isSourceFile(named))
        return OpenWorkspace(named) != nullptr;
    if (qel::settings::read(qel::settings::AutoLoadProjectOnStartup) == 1) {
        const std::string last = qel::settings::readString(qel::settings::kRecentFileList, "File1", "");
        if (!last.empty())
            OpenWorkspace(QString::fromStdString(last));
    }
    if (!named.isEmpty())
        return openSourceFile(*m_pMainFrame, named);
    return true;
}

int CQelApp::ExitInstance() {
    ExitPrompt();
    // Runs the user chose to leave going are silenced and stopped before the
    // application object goes away.
    m_runs.EndAllForExit();
    recentFileList().Write();
    if (m_nNumPreviewPages != 0)
        qel::settings::write(qel::settings::PreviewPages, m_nNumPreviewPages);
    m_pMainFrame.reset();
    return 0;
}

CProject* CQelApp::OpenWorkspace(const QString& path) {
    return m_pMainFrame ? m_pMainFrame->OpenWorkspace(path) : nullptr;
}

void CQelApp::OpenFromDesktop(const QString& path) {
    if (!m_pMainFrame)
        return;
    if (isSourceFile(path))
        openSourceFile(*m_pMainFrame, path);
    else
        OpenWorkspace(path);
}

void CQelApp::ExitPrompt() {
    const int threads = static_cast<int>(m_runs.Threads().size());
    const int processes = static_cast<int>(m_runs.Processes().size());
    if (threads == 0 && processes == 0)
        return;
    qel::Message message;
    message.text = qel::exitPromptText(processes, threads);
    message.buttons = qel::MessageButtons::YesNo;
    message.icon = qel::MessageIcon::Question;
    if (qel::showMessage(message, m_pMainFrame.get()) == qel::MessageResult::Yes)
        m_runs.KillAll();
}

bool CQelApp::SaveAllModified() {
    ExitPrompt();
    return !m_pMainFrame || m_pMainFrame->SaveAllModified();
}

bool CQelApp::QueryEndSession() { return SaveAllModified(); }

bool CQelApp::OnCloseMainWindow() {
    // Closing the program does not ask the workspaces' windows: a run in
    // progress is the exit prompt's business (kill it, or leave it to be
    // silenced and stopped at exit); only a workspace window on its own
    // refuses to close during a run.
    if (!SaveAllModified())
        return false;
    if (m_pMainFrame)
        m_pMainFrame->CloseAllWorkspaces();
    return true;
}

void CQelApp::DoWaitCursor(int code) {
    bool begin = false;
    bool end = false;
    {
        std::lock_guard guard(m_cursorLock);
        if (code == 1) {
            begin = m_nWaitCursor == 0;
            ++m_nWaitCursor;
        } else if (code == -1) {
            if (m_nWaitCursor == 1) {
                m_nWaitCursor = 0;
                end = true;
            } else if (m_nWaitCursor > 1) {
                --m_nWaitCursor;
            }
        }
    }
    if (begin)
        qel::onUiThread([] { QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); });
    if (end)
        qel::onUiThread([] {
            if (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        });
}

int CQelApp::WaitCursorCount() const {
    std::lock_guard guard(m_cursorLock);
    return m_nWaitCursor;
}

void CQelApp::ShowLastError() {
    const int error = errno;
    const CProject* active = m_pMainFrame ? m_pMainFrame->ActiveWorkspace() : nullptr;
    qel::showSystemError(error, active ? active->Console().get() : nullptr);
}

// The same stamp the interpreter prints in its banner.
QString CQelApp::GetBuildStamp() const { return QString::fromStdString(qel::buildStamp()); }
