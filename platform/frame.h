// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames of the document/view framework on Qt Widgets: CMDIChildWnd is the
// window of one document inside the main window and knows its active view;
// CMDIFrameWnd is the main window with the workspace area, the shared command
// actions, the routing of commands and the idle-time refresh of their states.

#include "platform/action_registry.h"
#include "platform/command_router.h"
#include "platform/document.h"
#include "platform/idle_updater.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>

class QMdiArea;

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMDIChildWnd(CDocument* document);
    ~CMDIChildWnd() override;

    // Builds the client area (the views); false makes the framework abandon
    // the window.  Called once by the document template.
    virtual bool OnCreateClient(CDocument* document) = 0;
    // Called whenever the window's size changes.
    virtual void RecalcLayout() {}

    CDocument* GetActiveDocument() const { return m_pDocument; }
    CView* GetActiveView() const;
    // Makes `view` (a view inside this window) the active one; with `focus`
    // it also gets the keyboard focus.
    void SetActiveView(CView* view, bool focus = true);
    // The views inside this window in tab order.
    std::vector<CView*> GetViews() const;

    // The views' first update, then the first view becomes active unless one
    // already is.
    void InitialUpdateFrame();
    // Caption: the document's title, with ":n" when several windows show it.
    void UpdateCaption();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // Restored (not maximized), a window takes at least three quarters of the
    // workspace area: room for the console's height and an editor of useful
    // size below the caption. Cascade sizes the windows by this too.
    QSize sizeHint() const override;

signals:
    void activeViewChanged(CView* view);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    void activatePane(int step);

    // Guarded: a frame that outlives its document (as when the document is
    // destroyed first at exit) must not reach into it.
    QPointer<CDocument> m_pDocument;
    QPointer<QWidget> m_activeViewWidget;
};

class CMDIFrameWnd : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMDIFrameWnd(QWidget* parent = nullptr);
    ~CMDIFrameWnd() override;

    QMdiArea* mdiArea() const { return m_pMdiArea; }
    // Ends the reports of child activation; a derived frame calls it first
    // thing in its destructor, since its handlers must not run after it.
    void DisconnectActivation();
    CMDIChildWnd* MDIGetActive() const;
    QList<CMDIChildWnd*> ChildFrames() const;
    CDocument* GetActiveDocument() const;
    CView* GetActiveView() const;

    CActionRegistry& actions() { return *m_pActions; }
    CIdleUpdater& idleUpdater() { return *m_pIdle; }

    // The targets after the main frame and before it: the framework's document
    // commands (acting on the active document) and the application.
    void SetDocumentCommandTarget(CCmdTarget* target) { m_pDocumentCommands = target; }
    void SetApplicationTarget(CCmdTarget* target) { m_pApplication = target; }

    // Active view, active document, framework document commands, child frame,
    // main frame, application.
    CommandRoute Route();
    bool RouteCommand(int id);
    void RouteUpdate(CCmdUI& ui);
    // Refreshes every command's state now; also runs whenever the program is idle.
    virtual void OnIdleUpdate();

signals:
    void activeChildChanged(CMDIChildWnd* child);

private:
    QMdiArea* m_pMdiArea;
    CActionRegistry* m_pActions;
    CIdleUpdater* m_pIdle;
    CCmdTarget* m_pDocumentCommands = nullptr;
    CCmdTarget* m_pApplication = nullptr;
};
