// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workspace commands that the framework carries for the active workspace
// document: Close, Save and Save As (the document manager's), New and Open of
// an editor file, Build Settings and Workspace Properties, and the insert
// commands, which go to the workspace's first tree view when the editor or
// the console is the active view.  The document itself is asked first; this
// target only acts on what it left.

#include "platform/command.h"

#include <functional>

class CDocManager;
class CMDIFrameWnd;

class CWorkspaceCommands final : public CCmdTarget {
public:
    CWorkspaceCommands(CDocManager* documents, CMDIFrameWnd* frame, std::function<void()> refreshStrategy);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    CDocManager* m_pDocuments;
    CMDIFrameWnd* m_pFrame;
    std::function<void()> m_refreshStrategy;
};
