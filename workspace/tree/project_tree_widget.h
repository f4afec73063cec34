// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree control inside the workspace tree view, and its items.  The
// control only reports what the user did (which edits may begin, right-button
// releases, double clicks); the view decides what happens.

#include "workspace/project_views.h"

#include <QPersistentModelIndex>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

class CProjectFile;

namespace qel::tree {

// The pictures of the tree, in the order of its image list.
enum Picture { kRootPicture = 0, kFolderClosed = 1, kFolderOpen = 2, kFilePicture = 3, kDefinitionPicture = 4 };

// One item: an entry of the document (not owned) or a definition name
// (entry null).  Items with an entry carry a handle that the document may
// remember; a handle is never reused, so a stale one finds no item.
class TreeItem final : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    static constexpr int kPictureRole = Qt::UserRole + 1;

    TreeItem(CProjectFile* entry, const QString& label, TreeItemHandle handle);

    CProjectFile* entry() const { return m_pEntry; }
    TreeItemHandle handle() const { return m_hHandle; }
    int picture() const { return data(0, kPictureRole).toInt(); }
    void setPicture(int picture);

    // Labels sort alphabetically without regard to case; labels that differ
    // only in case keep a fixed order.
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    CProjectFile* m_pEntry;
    TreeItemHandle m_hHandle;
};

TreeItem* asTreeItem(QTreeWidgetItem* item);

class ProjectTreeWidget final : public QTreeWidget {
    Q_OBJECT
public:
    explicit ProjectTreeWidget(QWidget* parent = nullptr);

    bool isEditingLabel() const { return state() == QAbstractItemView::EditingState; }
    // Commits an open label edit, as Enter would, and closes its editor.
    void commitLabelEdit();

    // Decides whether a label edit may begin on an item.
    std::function<bool(TreeItem*)> canEditLabel;
    // A double click on the selected item; returns true when it was handled,
    // false to let the control expand or collapse as usual.
    std::function<bool()> onDoubleClick;

signals:
    // The right button was released (or the menu key pressed) at `globalPos`,
    // after the item under the pointer became the selected one.
    void contextMenuRequested(const QPoint& globalPos);
    // A label edit was committed with its text (the item already shows it).
    void labelEdited(TreeItem* item);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The item whose label is being edited; invalid once it is gone.
    QPersistentModelIndex m_editedIndex;
};

}  // namespace qel::tree
