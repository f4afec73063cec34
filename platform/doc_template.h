// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The document template makes a document together with its window and views;
// the document manager keeps the open documents and carries the framework's
// document commands (new, open, close, save, save as, recent entries).

#include "platform/command.h"
#include "platform/file_dialog.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class CDocument;
class CMDIChildWnd;
class CMDIFrameWnd;

class CDocTemplate {
public:
    // The parts of the document string, separated by "\n".
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    using DocumentFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CMDIChildWnd*(CDocument*)>;

    CDocTemplate(int resourceId, QString documentString, DocumentFactory makeDocument, FrameFactory makeFrame);

    QString GetDocString(DocStringIndex index) const;
    CDocument* CreateNewDocument() const { return m_makeDocument ? m_makeDocument() : nullptr; }
    CMDIChildWnd* CreateNewFrame(CDocument* document) const { return m_makeFrame ? m_makeFrame(document) : nullptr; }

private:
    int m_nResourceId;
    QString m_strDocString;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
};

class CDocManager final : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CDocManager(CDocTemplate docTemplate, CMDIFrameWnd* mainFrame);
    ~CDocManager() override;

    const std::vector<CDocument*>& GetDocuments() const { return m_documents; }

    // A new untitled document ("LCProj1", "LCProj2", ...) with its window;
    // nullptr when the document or its window could not be made.
    CDocument* OpenNewDocument();
    // Opens the file in a new window, or activates the window of the document
    // that already shows it; nullptr on failure (the document reported it).
    CDocument* OpenDocumentFile(const QString& path);
    // Another window on an open document.
    CMDIChildWnd* CreateFrameFor(CDocument* document);
    // Asks every window of the document whether it may close, then closes them.
    bool CloseDocument(CDocument* document);
    // Offers to save every modified document; false when the user cancels.
    bool SaveAllModified();
    // Closes every document without asking (the program ends).
    void CloseAllDocuments();

    // Asks for a workspace to open; empty when the user cancels.
    QString AskOpenPath();

    // Close, Save and Save As of the active document.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

signals:
    void documentsChanged();

private:
    // A window with its views for the document, before it joins the workspace area.
    CMDIChildWnd* makeFrame(CDocument* document);
    void placeFrame(CMDIChildWnd* frame);
    CMDIChildWnd* showFrame(CDocument* document);
    // The workspace file dialogs' filter and extension, starting in the
    // active workspace's folder.
    qel::FileDialogRequest workspaceDialog(const QString& title) const;
    QString workspaceFolder() const;
    void onFrameGone(CDocument* document);
    void discard(CDocument* document);

    CDocTemplate m_template;
    CMDIFrameWnd* m_pMainFrame;
    std::vector<CDocument*> m_documents;
    int m_nUntitled = 0;
};
