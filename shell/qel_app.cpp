// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qel_app.h"

#include "engine/build_stamp.h"
#include "explorer/run_explorer.h"
#include "platform/doc_template.h"
#include "platform/message_box.h"
#include "platform/recent_file_list.h"
#include "platform/settings_store.h"
#include "resources/icons/icons.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "shell/about_box.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/splash_window.h"
#include "shell/status_bar.h"
#include "shell/source_opening.h"
#include "shell/workspace_commands.h"
#include "shell/workspace_views.h"
#include "workspace/project.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QSessionManager>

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
}  // namespace qel

CQelApp::CQelApp() = default;

CQelApp::~CQelApp() {
    // The windows go before the services they call.
    m_pMainFrame.reset();
}

CQelApp* CQelApp::instance() { return dynamic_cast<CQelApp*>(CWinApp::instance()); }

QPrinter* CQelApp::Printer() {
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_pPrinter.get();
}

// The run explorer docks in the main window; its place comes back with the
// other bars'.
void CQelApp::InstallRunExplorer() {
    QList<QMenu*> viewMenus;
    QAction* toolbarToggle = m_pMainFrame->actions().action(ID_VIEW_TOOLBAR);
    for (int menuId : {IDR_MAINFRAME, IDR_WORKSPACE})
        for (QMenu* menu : m_pMainFrame->Menus(menuId))
            if (menu->actions().contains(toolbarToggle))
                viewMenus << menu;
    qel::explorer::installRunExplorer(m_pMainFrame.get(), viewMenus, m_pMainFrame->BuildBar());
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
    m_pMainFrame->SetApplicationTarget(this);
    m_pMainFrame->SetCloseHandler([this] { return OnCloseMainWindow(); });
    InstallRunExplorer();
    installWorkspaceServices([this] { return m_pMainFrame != nullptr; });
    m_lastErrorSink = [this](const QString& text) {
        auto* project = dynamic_cast<CProject*>(m_pMainFrame ? m_pMainFrame->GetActiveDocument() : nullptr);
        if (project && project->m_pConsoleView) {
            project->m_pConsoleView->writeString(text.toStdString());
            return true;
        }
        return false;
    };

    CDocTemplate workspaceTemplate(
        IDR_WORKSPACE, loadString(IDS_WORKSPACE_DOCUMENT), [] { return createWorkspaceDocument(); },
        [](CDocument* document) -> CMDIChildWnd* { return new CChildFrame(document); });
    m_pDocManager = new CDocManager(std::move(workspaceTemplate), m_pMainFrame.get());
    m_pMainFrame->SetDocManager(m_pDocManager);
    m_pWorkspaceCommands = std::make_unique<CWorkspaceCommands>(m_pDocManager, m_pMainFrame.get(), [this] {
        m_pMainFrame->StatusBar()->UpdateStrategyPane();
    });
    m_pMainFrame->SetDocumentCommandTarget(m_pWorkspaceCommands.get());
    CDocument::SetPathNotice([](const QString& path) {
        recentFileList().Add(path);
        recentFileList().Write();
    });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, m_pMainFrame.get(), [this](QSessionManager& manager) {
        if (!manager.allowsInteraction())
            return;
        const bool ok = QueryEndSession();
        manager.release();
        if (!ok)
            manager.cancel();
    });
    QObject::connect(m_pMainFrame.get(), &CMainFrame::filesDropped, m_pMainFrame.get(),
                     [this](const QStringList& paths) {
                         for (const QString& path : paths)
                             if (isSourceFile(path))
                                 openSourceFile(*m_pDocManager, path);
                             else
                                 OpenWorkspace(path);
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

    QString named;
    for (const QString& argument : arguments)
        if (!argument.startsWith(QLatin1Char('-'))) {
            named = argument;
            break;
        }
    // A source (a program or library opened from a file manager) goes to the
    // last workspace when that lists it, else into a new untitled one.
    if (!named.isEmpty() && !isSourceFile(named)) {
        if (!OpenWorkspace(named))
            return false;
    } else if (qel::settings::read(qel::settings::AutoLoadProjectOnStartup) == 1) {
        const std::string last = qel::settings::readString(qel::settings::kRecentFileList, "File1", "");
        if (!last.empty())
            OpenWorkspace(QString::fromStdString(last));
    }
    if (!named.isEmpty() && isSourceFile(named) && !openSourceFile(*m_pDocManager, named))
        return false;
    m_pMainFrame->OnIdleUpdate();
    return true;
}

int CQelApp::ExitInstance() {
    ExitPrompt();
    // Runs the user chose to leave going are silenced and stopped before the
    // application object goes away.
    EndAllForExit();
    recentFileList().Write();
    if (m_nNumPreviewPages != 0)
        qel::settings::write(qel::settings::PreviewPages, m_nNumPreviewPages);
    return 0;
}

CDocument* CQelApp::OpenWorkspace(const QString& path) {
    CDocument* document = m_pDocManager->OpenDocumentFile(path);
    if (document) {
        recentFileList().Add(document->GetPathName());
        recentFileList().Write();
    }
    m_pMainFrame->idleUpdater().request();
    return document;
}

void CQelApp::ExitPrompt() {
    const int threads = static_cast<int>(Threads().size());
    const int processes = static_cast<int>(Processes().size());
    if (threads == 0 && processes == 0)
        return;
    qel::Message message;
    message.text = qel::exitPromptText(processes, threads);
    message.buttons = qel::MessageButtons::YesNo;
    message.icon = qel::MessageIcon::Question;
    if (qel::showMessage(message, m_pMainFrame.get()) == qel::MessageResult::Yes)
        KillAll();
}

bool CQelApp::SaveAllModified() {
    ExitPrompt();
    return m_pDocManager->SaveAllModified();
}

bool CQelApp::QueryEndSession() { return SaveAllModified(); }

bool CQelApp::OnCloseMainWindow() {
    // Closing the program does not ask the workspaces' windows: a run in
    // progress is the exit prompt's business (kill it, or leave it to be
    // silenced and stopped at exit); only a workspace window on its own
    // refuses to close during a run.
    if (!SaveAllModified())
        return false;
    m_pDocManager->CloseAllDocuments();
    return true;
}

void CQelApp::DoWaitCursor(int code) { CWinApp::DoWaitCursor(code); }

QString CQelApp::GetBuildStamp() const {
    // The same stamp the interpreter prints in its banner.
    return QString::fromStdString(qel::buildStamp());
}

void CQelApp::OpenRecent(int index) {
    const QStringList entries = recentFileList().Entries();
    if (index < 0 || index >= entries.size())
        return;
    if (!OpenWorkspace(entries[index])) {
        // A workspace that no longer opens leaves the list.
        recentFileList().Remove(index);
        recentFileList().Write();
    }
}

bool CQelApp::OnCommand(int id) {
    if (id >= ID_RECENT_FIRST && id <= ID_RECENT_LAST) {
        OpenRecent(id - ID_RECENT_FIRST);
        return true;
    }
    switch (id) {
    case ID_ABOUT: {
        CAboutBox about(m_pMainFrame.get());
        about.exec();
        return true;
    }
    case ID_NEW_WORKSPACE: m_pDocManager->OpenNewDocument(); return true;
    case ID_OPEN_WORKSPACE: {
        const QString path = m_pDocManager->AskOpenPath();
        if (!path.isEmpty())
            OpenWorkspace(path);
        return true;
    }
    case ID_PRINT_SETUP: {
        QPageSetupDialog dialog(Printer(), m_pMainFrame.get());
        dialog.exec();
        return true;
    }
    case ID_EXIT: m_pMainFrame->close(); return true;
    default: return false;
    }
}

bool CQelApp::OnUpdateCommand(CCmdUI& ui) {
    const int id = ui.m_nID;
    if (id >= ID_RECENT_FIRST && id <= ID_RECENT_LAST) {
        ui.Enable(id - ID_RECENT_FIRST < recentFileList().Entries().size());
        return true;
    }
    switch (id) {
    case ID_ABOUT:
    case ID_NEW_WORKSPACE:
    case ID_OPEN_WORKSPACE:
    case ID_PRINT_SETUP:
    case ID_EXIT: ui.Enable(true); return true;
    default: return false;
    }
}
