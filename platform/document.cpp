// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/document.h"

#include "platform/message_box.h"

#include <QFileInfo>
#include <algorithm>

namespace {
// Keeps a document's title, path and modified flag, its lists of views and windows, and the
// sequence that saves it. The prompt and the notice are static, so one of each serves all
// documents. Views attach through CView::SetDocument, which keeps the view's pointer and the
// document's list in step. Closing the last window runs CanCloseFrame, SaveModified, DoFileSave
// and DoSave in turn, and a false from any of them travels back to keep the window open.
CDocument::SavePathPrompt& savePathPrompt() {
    static CDocument::SavePathPrompt prompt;
    return prompt;
}
CDocument::PathNotice& pathNotice() {
    static CDocument::PathNotice notice;
    return notice;
}
}  // namespace

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Iterates over a copy because SetDocument(nullptr) calls back into RemoveView, which erases
    // from m_viewList.
    for (CView* view : std::vector<CView*>(m_viewList))
        view->SetDocument(nullptr);
}

void CDocument::SetTitle(const QString& title) {
    if (title == m_strTitle)
        return;
    m_strTitle = title;
    emit titleChanged(m_strTitle);
}

void CDocument::SetPathName(const QString& path) { m_strPathName = path; }

void CDocument::SetModifiedFlag(bool modified) {
    // An unchanged flag emits nothing, so listeners hear only real transitions.
    if (modified == m_bModified)
        return;
    m_bModified = modified;
    emit modifiedChanged(modified);
}

void CDocument::AddView(CView* view) {
    if (std::find(m_viewList.begin(), m_viewList.end(), view) == m_viewList.end())
        m_viewList.push_back(view);
}

void CDocument::RemoveView(CView* view) {
    m_viewList.erase(std::remove(m_viewList.begin(), m_viewList.end(), view), m_viewList.end());
}

// A null sender updates every view; otherwise the sender is left out. The copy lets views attach
// or detach while being updated.
void CDocument::UpdateAllViews(CView* sender, long hint) {
    for (CView* view : std::vector<CView*>(m_viewList))
        if (view != sender)
            view->OnUpdate(sender, hint);
}

bool CDocument::OnNewDocument() {
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

// The base version reads no file: it records the path and clears the flag. Loading content is left
// to overrides.
bool CDocument::OnOpenDocument(const QString& path) {
    m_strPathName = path;
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString& path) {
    m_strPathName = path;
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument() {}

void CDocument::SetSavePathPrompt(SavePathPrompt prompt) { savePathPrompt() = std::move(prompt); }
void CDocument::SetPathNotice(PathNotice notice) { pathNotice() = std::move(notice); }

bool CDocument::CanCloseFrame(QWidget* frame) {
    for (QWidget* other : m_frameList)
        if (other != frame)
            return true;  // another window still shows the document
    return SaveModified();
}

bool CDocument::SaveModified() {
    // Must come before the IsModified test, since committing an edit can be what marks the
    // document modified.
    for (CView* view : std::vector<CView*>(m_viewList))
        view->CommitPendingEdit();
    if (!IsModified())
        return true;
    const QString name = m_strPathName.isEmpty() ? m_strTitle : QFileInfo(m_strPathName).fileName();
    qel::Message message;
    message.text = QStringLiteral("Save changes to %1?").arg(name);
    message.icon = qel::MessageIcon::Question;
    message.buttons = qel::MessageButtons::YesNoCancel;
    switch (qel::showMessage(message)) {
    case qel::MessageResult::Cancel: return false;
    // A cancelled file name or a failed save returns false here, so Yes does not close a document
    // that was not saved. No returns true and leaves the modified flag set.
    case qel::MessageResult::Yes: return DoFileSave();
    default: return true;
    }
}

bool CDocument::DoFileSave() {
    const QFileInfo file(m_strPathName);
    if (m_strPathName.isEmpty() || !file.exists() || !file.isWritable())
        return DoSave(QString(), true);
    return DoSave(m_strPathName, true);
}

bool CDocument::DoSave(const QString& path, bool replace) {
    QString target = path;
    if (target.isEmpty()) {
        // Without an installed prompt no name can be obtained, so the save ends before anything is
        // written.
        if (!savePathPrompt())
            return false;
        const QString proposed = m_strPathName.isEmpty() ? m_strTitle : m_strPathName;
        target = savePathPrompt()(*this, proposed);
        if (target.isEmpty())
            return false;
    }
    // Title and notice follow only after a successful write.
    if (!OnSaveDocument(target))
        return false;
    // Only a save under a name the user chose, or a new one, retitles the
    // document; saving again keeps the title it has (a workspace's title
    // names the file shown in its editor).
    const bool renamed = path.isEmpty() || target != m_strPathName;
    if (replace) {
        SetPathName(target);
        if (renamed)
            SetTitle(QFileInfo(target).fileName());
    }
    if (pathNotice())
        pathNotice()(target);
    return true;
}

void CDocument::AddFrame(QWidget* frame) {
    if (std::find(m_frameList.begin(), m_frameList.end(), frame) == m_frameList.end())
        m_frameList.push_back(frame);
}

void CDocument::RemoveFrame(QWidget* frame) {
    m_frameList.erase(std::remove(m_frameList.begin(), m_frameList.end(), frame), m_frameList.end());
}

// Detaching here keeps the document from holding a pointer to a destroyed view.
CView::~CView() { SetDocument(nullptr); }

void CView::SetDocument(CDocument* document) {
    if (document == m_pDocument)
        return;
    // Leaves the old document before joining the new one, so a view is never listed by two.
    // Calling AddView or RemoveView directly would not update m_pDocument.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    m_pDocument = document;
    if (m_pDocument)
        m_pDocument->AddView(this);
}
