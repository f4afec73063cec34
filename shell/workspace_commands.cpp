// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/workspace_commands.h"

#include "platform/doc_template.h"
#include "platform/frame.h"
#include "resources/resource_ids.h"

#include "workspace/dialogs/file_commands.h"
#include "workspace/dialogs/settings_sheets.h"
#include "workspace/project.h"

using namespace qel::res;

// Routes the workspace's menu commands and their enabled state. OnCommand and OnUpdateCommand try
// the document manager first, then require the active document to be a CProject, and finally
// switch on the id. The ids in the two switches must match, or an item's state would not fit what
// it does. The document manager may be null; the frame must not be.
CWorkspaceCommands::CWorkspaceCommands(CDocManager* documents, CMDIFrameWnd* frame,
                                       std::function<void()> refreshStrategy)
    : m_pDocuments(documents), m_pFrame(frame), m_refreshStrategy(std::move(refreshStrategy)) {}

bool CWorkspaceCommands::OnCommand(int id) {
    if (m_pDocuments && m_pDocuments->OnCommand(id))
        return true;
    // No active document, or one of another kind, gives null here, and the command is reported as
    // not handled.
    auto* project = dynamic_cast<CProject*>(m_pFrame->GetActiveDocument());
    if (!project)
        return false;
    switch (id) {
    case ID_INSERT_FILE:
    case ID_INSERT_PROGRAM:
        // Lets the insert commands reach the project tree while another view is active. When the
        // tree is the active view the result is false, which leaves the command to the caller.
        if (ProjectTreeView* tree = project->GetTreeView(); tree && tree != m_pFrame->GetActiveView())
            return tree->OnCommand(id);
        return false;
    case ID_BUILD_SETTINGS: qel::runBuildSettings(m_pFrame, m_refreshStrategy); return true;
    case ID_WORKSPACE_PROPERTIES: qel::runProjectOptions(m_pFrame); return true;
    case ID_EDITOR_NEW: qel::FileNew(*project, m_pFrame); return true;
    case ID_EDITOR_OPEN: qel::FileOpen(*project, m_pFrame); return true;
    default: return false;
    }
}

bool CWorkspaceCommands::OnUpdateCommand(CCmdUI& ui) {
    if (m_pDocuments && m_pDocuments->OnUpdateCommand(ui))
        return true;
    auto* project = dynamic_cast<CProject*>(m_pFrame->GetActiveDocument());
    if (!project)
        return false;
    switch (ui.m_nID) {
    case ID_INSERT_FILE:
    case ID_INSERT_PROGRAM:
        if (ProjectTreeView* tree = project->GetTreeView(); tree && tree != m_pFrame->GetActiveView())
            return tree->OnUpdateCommand(ui);
        return false;
    // These need nothing beyond an active project, which has been established above.
    case ID_BUILD_SETTINGS:
    case ID_WORKSPACE_PROPERTIES: ui.Enable(true); return true;
    case ID_EDITOR_NEW:
    case ID_EDITOR_OPEN: ui.Enable(true); return true;
    default: return false;
    }
}
