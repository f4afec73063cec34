// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A document of the document/view framework: a title, a path, a modified flag
// and the views attached to it.  Knows nothing of widgets.

#include "platform/command.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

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

    // Closing.  CanCloseFrame is asked before one of the document's windows
    // closes; for its last window the default asks SaveModified.  SaveModified
    // offers to save a modified document ("Save changes to %1?") and returns
    // false when the user cancels or the save fails.
    virtual bool CanCloseFrame(QWidget* frame);
    virtual bool SaveModified();
    // Save Workspace: asks for a name first when the document has no file yet
    // or its file is missing or read-only.
    bool DoFileSave();
    // Saves under `path`; an empty path asks for one.  With `replace` the
    // document takes the new path and title.
    bool DoSave(const QString& path, bool replace = true);

    // The windows that show the document (kept by the window framework).
    void AddFrame(QWidget* frame);
    void RemoveFrame(QWidget* frame);
    const std::vector<QWidget*>& GetFrames() const { return m_frameList; }

    // Asks the user for a file name to save `document` under, proposing
    // `proposed`; returns "" when cancelled.  Set by the window framework.
    using SavePathPrompt = std::function<QString(const CDocument& document, const QString& proposed)>;
    static void SetSavePathPrompt(SavePathPrompt prompt);
    // Called after every successful save or open under a path (recent list).
    using PathNotice = std::function<void(const QString& path)>;
    static void SetPathNotice(PathNotice notice);

signals:
    void titleChanged(const QString& title);
    void modifiedChanged(bool modified);

private:
    QString m_strTitle;
    QString m_strPathName;
    bool m_bModified = false;
    std::vector<CView*> m_viewList;
    std::vector<QWidget*> m_frameList;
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
    // Ends an edit still open in the view as if the user had confirmed it,
    // so that the document holds it before anyone asks whether to save.
    virtual void CommitPendingEdit() {}

private:
    CDocument* m_pDocument = nullptr;
};

namespace qel {

// The document's views that are a `View`, in the order they were attached.
template <class View>
std::vector<View*> viewsOfKind(const CDocument& document) {
    std::vector<View*> found;
    for (CView* view : document.GetViews())
        if (auto* wanted = dynamic_cast<View*>(view))
            found.push_back(wanted);
    return found;
}

// The first and the last of those views; nullptr when there is none.
template <class View>
View* firstViewOfKind(const CDocument& document) {
    for (CView* view : document.GetViews())
        if (auto* wanted = dynamic_cast<View*>(view))
            return wanted;
    return nullptr;
}

template <class View>
View* lastViewOfKind(const CDocument& document) {
    View* found = nullptr;
    for (CView* view : document.GetViews())
        if (auto* wanted = dynamic_cast<View*>(view))
            found = wanted;
    return found;
}

}  // namespace qel
