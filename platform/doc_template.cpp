// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/doc_template.h"

#include "platform/document.h"
#include "platform/file_dialog.h"
#include "platform/frame.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <algorithm>

namespace {
// Opens, tracks and closes documents together with their windows, and answers three command
// numbers for the active document. A document enters m_documents before its window is made, so
// that every failure path can hand it to discard, which takes it out and schedules its deletion.
// Closing is driven by the windows: deleting one fires destroyed, onFrameGone checks whether
// others remain, and the last one leads to discard. The manager also supplies the save-path prompt
// that all documents share.
constexpr int kCloseDocument = 57602;
constexpr int kSaveDocument = 57603;
constexpr int kSaveDocumentAs = 57604;

// Compares absolute, normalised text, so "/w/x/../a" equals "/w/a". Symbolic links are not
// resolved: two links to one file count as different paths.
bool samePath(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
}  // namespace

CDocTemplate::CDocTemplate(int resourceId, QString documentString, DocumentFactory makeDocument, FrameFactory makeFrame)
    : m_nResourceId(resourceId),
      m_strDocString(std::move(documentString)),
      m_makeDocument(std::move(makeDocument)),
      m_makeFrame(std::move(makeFrame)) {}

// For "A\nB\nC", docName (1) gives "B"; an index past the last part gives an empty string.
QString CDocTemplate::GetDocString(DocStringIndex index) const {
    return m_strDocString.section(QLatin1Char('\n'), index, index);
}

CDocManager::CDocManager(CDocTemplate docTemplate, CMDIFrameWnd* mainFrame)
    : QObject(mainFrame), m_template(std::move(docTemplate)), m_pMainFrame(mainFrame) {
    // An absolute proposal such as "/w/a.abc" starts the dialog in "/w" with "a.abc"; a bare title
    // such as "LCProj1" starts it in the active workspace's folder. Cancel becomes an empty
    // string, which DoSave takes as a refusal.
    CDocument::SetSavePathPrompt([this](const CDocument&, const QString& proposed) {
        qel::FileDialogRequest request = workspaceDialog(QStringLiteral("Save Workspace As"));
        request.save = true;
        request.fileMustExist = false;
        const QFileInfo file(proposed);
        request.folder = file.isAbsolute() ? file.absolutePath() : workspaceFolder();
        request.proposedName = file.fileName();
        return qel::chooseFile(request, m_pMainFrame).value_or(QString());
    });
}

CDocManager::~CDocManager() {
    // The prompt is static and its lambda captures this, so it must be cleared before the manager
    // goes.
    CDocument::SetSavePathPrompt({});
    for (CDocument* document : m_documents)
        delete document;
}

qel::FileDialogRequest CDocManager::workspaceDialog(const QString& title) const {
    qel::FileDialogRequest request;
    request.title = title;
    const QString label = m_template.GetDocString(CDocTemplate::filterName);
    const QString extension = m_template.GetDocString(CDocTemplate::filterExt);
    request.filter = label + QStringLiteral("|*") + extension + QStringLiteral("|All-Files (*.*)|*.*||");
    // The filter needs the dot and the default extension must not have it: ".abc" gives the
    // pattern "*.abc" and the extension "abc".
    request.defaultExtension = extension.mid(extension.startsWith(QLatin1Char('.')) ? 1 : 0);
    request.folder = workspaceFolder();
    return request;
}

QString CDocManager::workspaceFolder() const {
    const CDocument* active = m_pMainFrame->GetActiveDocument();
    if (!active || active->GetPathName().isEmpty())
        return QString();
    return QFileInfo(active->GetPathName()).absolutePath();
}

QString CDocManager::AskOpenPath() {
    // A name that does not exist comes back too: opening it then says so.
    qel::FileDialogRequest request = workspaceDialog(QStringLiteral("Open Workspace"));
    request.fileMustExist = false;
    return qel::chooseFile(request, m_pMainFrame).value_or(QString());
}

CMDIChildWnd* CDocManager::makeFrame(CDocument* document) {
    CMDIChildWnd* frame = m_template.CreateNewFrame(document);
    if (!frame)
        return nullptr;
    // Deleted before destroyed is connected, so onFrameGone does not run and the caller still has
    // to discard the document.
    if (!frame->OnCreateClient(document)) {
        delete frame;
        return nullptr;
    }
    connect(frame, &QObject::destroyed, this, [this, document] { onFrameGone(document); });
    return frame;
}

void CDocManager::placeFrame(CMDIChildWnd* frame) {
    m_pMainFrame->mdiArea()->addSubWindow(frame);
    // Grows the window to its size hint but never shrinks it: 300x200 with a hint of 400x150
    // becomes 400x200.
    frame->resize(frame->size().expandedTo(frame->sizeHint()));
}

CMDIChildWnd* CDocManager::showFrame(CDocument* document) {
    CMDIChildWnd* frame = makeFrame(document);
    if (frame)
        placeFrame(frame);
    return frame;
}

CDocument* CDocManager::OpenNewDocument() {
    CDocument* document = m_template.CreateNewDocument();
    if (!document)
        return nullptr;
    document->setParent(this);
    m_documents.push_back(document);
    // The counter moves before the window exists, so a failed attempt still uses up its number.
    document->SetTitle(m_template.GetDocString(CDocTemplate::docName) + QString::number(++m_nUntitled));
    CMDIChildWnd* frame = showFrame(document);
    if (!frame || !document->OnNewDocument()) {
        // Deleting the frame may already discard the document through onFrameGone; the second
        // discard then finds nothing and returns. With a null frame the explicit call does the
        // work.
        delete frame;
        discard(document);
        return nullptr;
    }
    frame->showMaximized();
    frame->InitialUpdateFrame();
    emit documentsChanged();
    return document;
}

CDocument* CDocManager::OpenDocumentFile(const QString& path) {
    // A file that is already open is not read again, so its unsaved changes stay. Untitled
    // documents have no path and are passed over.
    for (CDocument* open : m_documents)
        if (!open->GetPathName().isEmpty() && samePath(open->GetPathName(), path)) {
            if (!open->GetFrames().empty())
                m_pMainFrame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(open->GetFrames().front()));
            return open;
        }
    CDocument* document = m_template.CreateNewDocument();
    if (!document)
        return nullptr;
    document->setParent(this);
    m_documents.push_back(document);
    const QString full = QFileInfo(path).absoluteFilePath();
    // Set before the file is read, so a title that an OnOpenDocument override chooses is not
    // overwritten.
    document->SetTitle(QFileInfo(full).fileName());
    // The window joins the workspace area only once the file is read, so
    // that a file that does not open leaves the main window as it was
    // (menus and buttons without a workspace) behind the message.
    CMDIChildWnd* frame = makeFrame(document);
    if (!frame || !document->OnOpenDocument(full)) {
        delete frame;
        discard(document);
        return nullptr;
    }
    placeFrame(frame);
    document->SetPathName(full);
    // Clears any modified mark left by loading or placing, so a freshly opened file does not ask
    // to be saved.
    document->SetModifiedFlag(false);
    frame->showMaximized();
    frame->InitialUpdateFrame();
    emit documentsChanged();
    return document;
}

CMDIChildWnd* CDocManager::CreateFrameFor(CDocument* document) {
    // Read before showFrame, since adding a window can change which one is current.
    QMdiSubWindow* active = m_pMainFrame->mdiArea()->currentSubWindow();
    const bool maximized = active && active->isMaximized();
    CMDIChildWnd* frame = showFrame(document);
    if (!frame)
        return nullptr;
    if (maximized) {
        frame->showMaximized();
    } else {
        frame->show();
        // Just below and right of the window it copies, wholly inside the
        // area; where that does not fit, at the area's top left.
        const QSize area = m_pMainFrame->mdiArea()->viewport()->size();
        // In an 800x600 area, a 400x300 window copied from one at (10, 10) lands at (38, 38); from
        // (500, 10) it would reach x = 928, so it goes to (0, 0).
        QPoint at = active ? active->pos() + QPoint(28, 28) : QPoint(0, 0);
        if (at.x() + frame->width() > area.width() || at.y() + frame->height() > area.height())
            at = QPoint(0, 0);
        frame->move(at);
    }
    frame->InitialUpdateFrame();
    for (QWidget* other : document->GetFrames())
        if (auto* child = qobject_cast<CMDIChildWnd*>(other))
            child->UpdateCaption();
    return frame;
}

// Relies on each deleted frame leaving GetFrames(). Only the last window can bring up the save
// question by default, so a Cancel there keeps that window while the ones before it are already
// closed. The loop condition may still read the document after the last deletion because discard
// defers its delete.
bool CDocManager::CloseDocument(CDocument* document) {
    if (document->GetFrames().empty()) {
        discard(document);
        return true;
    }
    // Each window asks the document in turn; the last one offers to save.
    while (!document->GetFrames().empty()) {
        QWidget* frame = document->GetFrames().back();
        if (!document->CanCloseFrame(frame))
            return false;
        delete frame;
    }
    return true;
}

bool CDocManager::SaveAllModified() {
    // Works on a copy because the question runs a dialog, during which the list could change. The
    // first refusal stops the loop; documents saved before it stay saved.
    for (CDocument* document : std::vector<CDocument*>(m_documents))
        if (!document->SaveModified())
            return false;
    return true;
}

void CDocManager::CloseAllDocuments() {
    // Both lists are copied because deleting frames changes them: the last frame can discard the
    // document. The closing discard serves documents without windows and otherwise does nothing.
    for (CDocument* document : std::vector<CDocument*>(m_documents)) {
        for (QWidget* frame : std::vector<QWidget*>(document->GetFrames()))
            delete frame;
        discard(document);
    }
}

void CDocManager::onFrameGone(CDocument* document) {
    // The captured pointer may outlive its document, so it is only compared until the list
    // confirms that it is still open.
    if (std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end())
        return;
    if (document->GetFrames().empty())
        discard(document);
}

// Safe to call repeatedly: the entry is erased before OnCloseDocument runs, so a nested or later
// call returns early and documentsChanged is emitted once per document.
void CDocManager::discard(CDocument* document) {
    auto it = std::find(m_documents.begin(), m_documents.end(), document);
    if (it == m_documents.end())
        return;
    m_documents.erase(it);
    document->OnCloseDocument();
    // Views that are still being torn down may call their document; it goes
    // once the current event is done.
    document->deleteLater();
    emit documentsChanged();
}

// True means the command was taken, not that it succeeded: a cancelled save also returns true.
// Without an active document the next target in the route gets its turn.
bool CDocManager::OnCommand(int id) {
    CDocument* document = m_pMainFrame->GetActiveDocument();
    if (!document)
        return false;
    switch (id) {
    case kCloseDocument: CloseDocument(document); return true;
    case kSaveDocument: document->DoFileSave(); return true;
    case kSaveDocumentAs: document->DoSave(QString(), true); return true;
    default: return false;
    }
}

bool CDocManager::OnUpdateCommand(CCmdUI& ui) {
    if (ui.m_nID != kCloseDocument && ui.m_nID != kSaveDocument && ui.m_nID != kSaveDocumentAs)
        return false;
    // Claims the three commands even without a document, so that they are disabled here instead of
    // travelling on.
    ui.Enable(m_pMainFrame->GetActiveDocument() != nullptr);
    return true;
}
