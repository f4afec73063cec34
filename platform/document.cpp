#include "platform/document.h"

#include <algorithm>

CDocument::CDocument() = default;

CDocument::~CDocument() {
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

CView::~CView() { SetDocument(nullptr); }

void CView::SetDocument(CDocument* document) {
    if (document == m_pDocument)
        return;
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    m_pDocument = document;
    if (m_pDocument)
        m_pDocument->AddView(this);
}
