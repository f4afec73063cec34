// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workspace tree view: the left-hand pane of a workspace window.  Shows
// the document's entry list as a tree (root, program groups with their three
// categories, the library and description categories, their files, and under
// the file open in the editor the names it defines).  From here the user opens
// files, renames the workspace and program groups, removes entries and starts
// the insert commands.

#include "workspace/project.h"
#include "workspace/tree/project_tree_widget.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QMenu;

class CProjectView final : public QWidget, public ProjectTreeView {
    Q_OBJECT
public:
    explicit CProjectView(QWidget* parent = nullptr);
    ~CProjectView() override;

    // Shows `project` (nullptr: nothing) and joins its tree views.
    void SetProject(CProject* project);
    CProject* GetProject() const { return m_pProject; }

    // ProjectTreeView
    bool FillTree() override;
    bool SetDefinitionItems(const std::optional<QStringList>& names, TreeItemHandle fileItem) override;
    CProjectFile* GetSelectedEntry() const override;
    void CommitPendingEdit() override;

    // The tree's commands, each doing nothing where it is not offered: Cut
    // removes the selected program group or file from the workspace; Insert
    // Program needs the root selected, Insert File a category or a file.
    bool CanCut() const;
    bool CanInsertProgram() const;
    bool CanInsertFile() const;
    void Cut();
    void InsertProgram();
    void InsertFile();

    // For the window around it and for tests.
    qel::tree::ProjectTreeWidget* treeWidget() const { return m_wndTree; }
    // The item a handle names in this tree, or null for a stale handle.
    qel::tree::TreeItem* itemOf(TreeItemHandle handle) const { return m_items.value(handle); }
    // The context menu as it would be shown now, with its enable states.
    QMenu* contextMenu();

signals:
    // Another item was selected (what the commands offer follows).
    void selectionChanged();

private:
    qel::tree::TreeItem* newItem(CProjectFile* entry, const QString& label, int picture);
    void forgetItems(QTreeWidgetItem* item);
    void deleteItem(QTreeWidgetItem* item);
    void deleteChildren(QTreeWidgetItem* item);

    bool canEditLabel(const qel::tree::TreeItem* item) const;
    void onLabelEdited(qel::tree::TreeItem* item);
    void onExpandedOrCollapsed(QTreeWidgetItem* item, bool expanded);
    bool onDoubleClick();
    void showContextMenu(const QPoint& globalPos);

    qel::tree::TreeItem* selectedItem() const;
    void removeSelected();
    void insertFileInto(qel::tree::TreeItem* category);

    qel::tree::ProjectTreeWidget* m_wndTree;
    std::array<QIcon, 5> m_images;
    // Items that carry an entry, by the handle the document may remember.
    QHash<TreeItemHandle, qel::tree::TreeItem*> m_items;
    QMenu* m_pContextMenu = nullptr;
    QPointer<CProject> m_pProject;
};
