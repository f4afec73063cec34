// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/tree/project_tree_widget.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qel::tree {

TreeItem::TreeItem(CProjectFile* entry, const QString& label, TreeItemHandle handle)
    : QTreeWidgetItem(kType), m_pEntry(entry), m_hHandle(handle) {
    setText(0, label);
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void TreeItem::setPicture(int picture) { setData(0, kPictureRole, picture); }

bool TreeItem::operator<(const QTreeWidgetItem& other) const {
    const QString mine = text(0);
    const QString theirs = other.text(0);
    const int folded = mine.compare(theirs, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : mine < theirs;
}

TreeItem* asTreeItem(QTreeWidgetItem* item) {
    return item && item->type() == TreeItem::kType ? static_cast<TreeItem*>(item) : nullptr;
}

ProjectTreeWidget::ProjectTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // Right-button events come to this control itself; it opens its own menu
    // on release, once the item under the pointer is selected.
    setContextMenuPolicy(Qt::PreventContextMenu);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);

    // The delegate reports a commit (Enter, or the editor losing the focus)
    // but not Escape; only a commit changes the entry.  The item already has
    // the new text when this runs.
    connect(itemDelegate(), &QAbstractItemDelegate::commitData, this, [this] {
        TreeItem* item = asTreeItem(itemFromIndex(m_editedIndex));
        m_editedIndex = QPersistentModelIndex();
        if (item)
            emit labelEdited(item);
    });
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { m_editedIndex = QPersistentModelIndex(); });
}

void ProjectTreeWidget::commitLabelEdit() {
    if (!m_editedIndex.isValid())
        return;
    if (QWidget* editor = indexWidget(m_editedIndex)) {
        emit itemDelegate()->commitData(editor);
        emit itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool ProjectTreeWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    TreeItem* item = asTreeItem(itemFromIndex(index));
    if (!item || (canEditLabel && !canEditLabel(item)))
        return false;
    const bool started = QTreeWidget::edit(index, trigger, event);
    if (started)
        m_editedIndex = index;
    return started;
}

// A click on blank space keeps the selection, as the commands act on it.
void ProjectTreeWidget::mousePressEvent(QMouseEvent* event) {
    if (!itemAt(event->position().toPoint())) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void ProjectTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
        setCurrentItem(item);
    emit contextMenuRequested(event->globalPosition().toPoint());
}

void ProjectTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onDoubleClick && onDoubleClick()) {
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void ProjectTreeWidget::keyPressEvent(QKeyEvent* event) {
    const bool menuKey =
        event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && state() != QAbstractItemView::EditingState) {
        const QRect rect = currentItem() ? visualItemRect(currentItem()) : QRect();
        const QPoint at = rect.isValid() ? rect.bottomLeft() + QPoint(16, 0) : QPoint(4, 4);
        emit contextMenuRequested(viewport()->mapToGlobal(at));
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The column is as wide as the longest label, so that a horizontal scroll
// bar shows beyond the view, and at least as wide as the view, so that the
// selection spans the whole row.
void ProjectTreeWidget::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    header()->setMinimumSectionSize(viewport()->width());
}

}  // namespace qel::tree
