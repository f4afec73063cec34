#pragma once
// A document of the document/view framework: a title, a path, a modified flag
// and the views attached to it.  Knows nothing of widgets.

#include "platform/command.h"

#include <QObject>
#include <QString>
#include <vector>

class CView;

class CDocument : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CDocument();
    ~CDocument() override;

    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const QString& path);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true);

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    void UpdateAllViews(CView* sender, long hint = 0);

    // Life of a document; each returns false when the step failed (the
    // document then stays as it was).
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path);
    virtual void OnCloseDocument();

signals:
    void titleChanged(const QString& title);
    void modifiedChanged(bool modified);

private:
    QString m_strTitle;
    QString m_strPathName;
    bool m_bModified = false;
    std::vector<CView*> m_viewList;
};

// A view shows one document.  Not a QObject itself: the widget that is the view
// derives from both its Qt widget class and CView.
class CView : public CCmdTarget {
public:
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    // Attaches the view to a document (or detaches it with nullptr).
    void SetDocument(CDocument* document);

    virtual void OnInitialUpdate() {}
    virtual void OnUpdate(CView* /*sender*/, long /*hint*/) {}
    virtual void OnActivateView(bool /*activate*/) {}

private:
    CDocument* m_pDocument = nullptr;
};
