// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/tree/project_view.h"

#include "platform/file_dialog.h"
#include "resources/icons/icons.h"
#include "resources/menus.h"
#include "resources/resource_ids.h"
#include "workspace/project.h"
#include "workspace/tree_parents.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QVBoxLayout>

#include <atomic>
#include <vector>

using qel::tree::TreeItem;

namespace {

// Handles are unique across every tree of the process, so a handle that one
// view gave out never names an item of another view.
TreeItemHandle nextHandle() {
    // The counter is incremented before it is returned, so the first handle is kNoTreeItem + 1 and
    // kNoTreeItem itself stays free for items without an entry.
    static std::atomic<TreeItemHandle> s_nLast{kNoTreeItem};
    return ++s_nLast;
}

// Gives 0 for a null item and for a definition item, so callers can pass the current selection or
// an item's parent without testing it first.
std::int32_t kindOf(const TreeItem* item) { return item && item->entry() ? item->entry()->GetKind() : 0; }

// What the file dialog needs for each category that accepts files. insertFileInto finds the row by
// the category's kind, and a kind without a row cannot take a file.
struct InsertDialog {
    std::int32_t categoryKind;
    const char* filter;
    const char* extension;
};

// There is no row for EntryKind::Category. CanInsertFile excludes that kind by name, so the two
// places must change together.
constexpr InsertDialog kInsertDialogs[] = {
    {EntryKind::LibraryCategory, "Library-Files (*.lcl)|*.lcl||", "lcl"},
    {EntryKind::DescriptionCategory, "Description-Files (*.txt)|*.txt||", "txt"},
    {EntryKind::InputCategory, "Lambda-Programs (*.lcp)|*.lcp||", "lcp"},
    {EntryKind::TranslationCategory, "Output-Files (*.vrk)|*.vrk||", "vrk"},
    {EntryKind::OutputCategory, "Output-Files (*.lco)|*.lco||", "lco"},
    {EntryKind::TestCategory, "Test-Files (*.lct)|*.lct||", "lct"},
};

const InsertDialog* insertDialogFor(std::int32_t categoryKind) {
    for (const InsertDialog& dialog : kInsertDialogs)
        if (dialog.categoryKind == categoryKind)
            return &dialog;
    return nullptr;
}

// The root is left out on purpose of the picture logic: it keeps its own picture when it expands,
// collapses or loses its last child.
bool isFolderKind(std::int32_t kind) { return kind == EntryKind::Program || EntryKind::isCategory(kind); }

}  // namespace

CProjectView::CProjectView(QWidget* parent) : QWidget(parent), m_wndTree(new qel::tree::ProjectTreeWidget(this)) {
    // The tree fills the view less a one-pixel margin.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_wndTree);
    setFocusProxy(m_wndTree);

    // The order must follow the Picture enum, because m_images is indexed with those values. A new
    // picture needs a new entry here, in the enum and in the size of m_images.
    const int pictures[] = {qel::res::IDI_TREE_ROOT, qel::res::IDI_FOLDER_CLOSED, qel::res::IDI_FOLDER_OPEN,
                            qel::res::IDI_FILE, qel::res::IDI_DEFINITION};
    for (std::size_t i = 0; i < m_images.size(); ++i)
        m_images[i] = qel::icons::forResource(pictures[i]);

    // These two are plain callbacks rather than signals because the tree needs their answer before
    // it goes on.
    m_wndTree->canEditLabel = [this](TreeItem* item) { return canEditLabel(item); };
    m_wndTree->onDoubleClick = [this] { return onDoubleClick(); };
    connect(m_wndTree, &qel::tree::ProjectTreeWidget::labelEdited, this, &CProjectView::onLabelEdited);
    connect(m_wndTree, &qel::tree::ProjectTreeWidget::contextMenuRequested, this, &CProjectView::showContextMenu);
    connect(m_wndTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { onExpandedOrCollapsed(item, true); });
    connect(m_wndTree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { onExpandedOrCollapsed(item, false); });
    connect(m_wndTree, &QTreeWidget::itemSelectionChanged, this, &CProjectView::selectionChanged);
}

CProjectView::~CProjectView() {
    // Detach first, so the document never reaches a half-destroyed view, and
    // an edit that the tree's destruction ends reaches nothing of this view.
    m_wndTree->disconnect(this);
    SetProject(nullptr);
}

void CProjectView::SetProject(CProject* project) {
    if (project == m_pProject)
        return;
    // Leave the old document before joining the new one, so that this view is registered with one
    // document at a time. m_pProject is a QPointer and reads as null if the document was destroyed
    // first, in which case there is nothing to leave.
    if (m_pProject)
        m_pProject->RemoveView(this);
    m_pProject = project;
    if (m_pProject)
        m_pProject->AddView(this);
    FillTree();
}

void CProjectView::CommitPendingEdit() { m_wndTree->commitLabelEdit(); }

// ---- items ----------------------------------------------------------------

TreeItem* CProjectView::newItem(CProjectFile* entry, const QString& label, int picture) {
    // Definition items all share kNoTreeItem and are not entered in m_items, so no handle leads to
    // them; they are reached through their file item.
    const TreeItemHandle handle = entry ? nextHandle() : kNoTreeItem;
    auto* item = new TreeItem(entry, label, handle);
    item->setIcon(0, m_images[std::size_t(picture)]);
    item->setPicture(picture);
    // The same test decides the flag here and answers the tree's canEditLabel callback, so an
    // item's flag and the callback agree.
    if (canEditLabel(item))
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (entry)
        m_items.insert(handle, item);
    return item;
}

// Drops the handles of the whole subtree. It must run while the items still exist, since it reads
// each item's handle and children.
void CProjectView::forgetItems(QTreeWidgetItem* item) {
    if (TreeItem* treeItem = qel::tree::asTreeItem(item); treeItem && treeItem->entry())
        m_items.remove(treeItem->handle());
    for (int i = 0; i < item->childCount(); ++i)
        forgetItems(item->child(i));
}

// Deleting a tree item also deletes its children, so every handle below it has to leave m_items
// first; otherwise itemOf would return a dangling pointer.
void CProjectView::deleteItem(QTreeWidgetItem* item) {
    forgetItems(item);
    delete item;
}

void CProjectView::deleteChildren(QTreeWidgetItem* item) {
    // A deleted item detaches itself from its parent, which is what makes the count fall and the
    // loop end.
    while (item->childCount() > 0)
        deleteItem(item->child(item->childCount() - 1));
}

// Rebuilds the whole tree from the document's list. Every item is replaced and gets a new handle,
// so handles given out earlier, the selection and the expanded state do not survive a call.
bool CProjectView::FillTree() {
    CProject* project = GetProject();
    if (!project)
        return false;
    // clear() deletes the items that m_items points to, so the table is emptied first and never
    // holds deleted items.
    m_items.clear();
    m_wndTree->clear();
    const CProjectFileList* list = project->GetFileList();
    if (list) {
        std::vector<std::int32_t> kinds;
        kinds.reserve(list->size());
        for (const auto& entry : *list)
            kinds.push_back(entry->GetKind());
        const std::vector<qel::workspace::TreePlacement> placements = qel::workspace::placeTreeItems(kinds);
        // Runs parallel to the document's list and stays null where an entry has no item. A parent
        // index refers to an earlier entry with an item, so items[parent] is already set when a
        // child needs it. For kinds 1, 3, 8, 9 the parents are top level, 0, 1 and 2.
        std::vector<TreeItem*> items(list->size(), nullptr);
        std::vector<TreeItem*> roots;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const qel::workspace::TreePlacement& place = placements[i];
            if (place.parent == qel::workspace::TreePlacement::kNoItem)
                continue;
            CProjectFile* entry = (*list)[i].get();
            TreeItem* item = newItem(entry, entry->GetName(), int(place.picture));
            if (place.parent == qel::workspace::TreePlacement::kTopLevel)
                m_wndTree->addTopLevelItem(item);
            else
                items[std::size_t(place.parent)]->addChild(item);
            items[i] = item;
            if (entry->GetKind() == EntryKind::Root)
                roots.push_back(item);
        }
        // Only the roots are opened. Folders start collapsed, which matches the closed picture
        // they were placed with.
        for (TreeItem* root : roots)
            root->setExpanded(true);
    }
    return true;
}

// Makes the children of a file item match the given names, in their given order. No value and an
// empty list both leave the file without children; a stale handle or an item that is not a file
// gives false and changes nothing.
bool CProjectView::SetDefinitionItems(const std::optional<QStringList>& names, TreeItemHandle fileItem) {
    TreeItem* file = itemOf(fileItem);
    if (!file || !EntryKind::isFile(kindOf(file)))
        return false;
    if (!names) {
        deleteChildren(file);
        return true;
    }
    // Walk names and children together; a child that already shows the name
    // stays, so expanding state and scrolling survive an unchanged rescan.
    int at = 0;
    // The comparison is by position, not a search. With children a, b, c and names a, c, the first
    // child stays, b is replaced by a new c, and the old c is then removed by the loop below.
    for (const QString& name : *names) {
        if (at < file->childCount()) {
            if (file->child(at)->text(0) != name) {
                deleteItem(file->child(at));
                file->insertChild(at, newItem(nullptr, name, qel::tree::kDefinitionPicture));
            }
        } else {
            file->addChild(newItem(nullptr, name, qel::tree::kDefinitionPicture));
        }
        ++at;
    }
    while (file->childCount() > at)
        deleteItem(file->child(file->childCount() - 1));
    return true;
}

TreeItem* CProjectView::selectedItem() const {
    const QList<QTreeWidgetItem*> selected = m_wndTree->selectedItems();
    return selected.isEmpty() ? nullptr : qel::tree::asTreeItem(selected.first());
}

CProjectFile* CProjectView::GetSelectedEntry() const {
    const TreeItem* item = selectedItem();
    return item ? item->entry() : nullptr;
}

// ---- the user's actions -----------------------------------------------------

bool CProjectView::canEditLabel(const TreeItem* item) const {
    const std::int32_t kind = kindOf(item);
    return kind == EntryKind::Root || kind == EntryKind::Program;
}

// The path and kind never change; an empty label is accepted.
void CProjectView::onLabelEdited(TreeItem* item) {
    // A definition item has no entry to rename, so its label never reaches the document.
    if (!item->entry())
        return;
    item->entry()->SetName(item->text(0));
    if (CProject* project = GetProject())
        project->SetModifiedFlag(true);
}

void CProjectView::onExpandedOrCollapsed(QTreeWidgetItem* qitem, bool expanded) {
    TreeItem* item = qel::tree::asTreeItem(qitem);
    const std::int32_t kind = kindOf(item);
    // Sorting happens on each expand and collapse, since FillTree adds files in list order. The
    // children of the root and of program groups keep the document's order.
    if (EntryKind::isCategory(kind))
        item->sortChildren(0, Qt::AscendingOrder);
    if (isFolderKind(kind)) {
        const int picture = expanded ? qel::tree::kFolderOpen : qel::tree::kFolderClosed;
        item->setIcon(0, m_images[std::size_t(picture)]);
        // The picture number is stored beside the icon, so picture() reports what is shown; the
        // two must be set together.
        item->setPicture(picture);
    }
}

bool CProjectView::onDoubleClick() {
    TreeItem* item = selectedItem();
    CProject* project = GetProject();
    if (!item || !project)
        return false;
    // Only a definition name containing an underscore is looked up. For any other the false result
    // leaves the double click to the tree.
    if (!item->entry()) {
        if (!item->text(0).contains(QLatin1Char('_')))
            return false;
        project->FindDefinition(item->text(0));
        return true;
    }
    if (item->entry()->GetPath().isEmpty())
        return false;
    // The handle goes along with the path so that the document can name this item later, as in
    // SetDefinitionItems, without holding a pointer that a refill would invalidate.
    project->ShowFileInEditor(item->entry()->GetPath(), item->handle());
    project->GoToPosition(0, 0);
    return true;
}

QMenu* CProjectView::contextMenu() {
    // The menu is built once, on first use, and then kept; the enable states are worked out again
    // on every call because they depend on the selection.
    if (!m_pContextMenu) {
        m_pContextMenu = new QMenu(this);
        const std::vector<qel::res::Popup>& popups = qel::res::menu(qel::res::IDR_TREE_MENU);
        if (!popups.empty()) {
            for (const qel::res::MenuItem& entry : popups.front().items) {
                if (entry.id == qel::res::MENU_SEPARATOR) {
                    m_pContextMenu->addSeparator();
                    continue;
                }
                QAction* action =
                    m_pContextMenu->addAction(qel::icons::forCommand(entry.id), QString::fromUtf8(entry.text));
                // The command id stored here is how the loop below recognises the action. Ids
                // without a case are shown but connected to nothing, and their enabled state is
                // not touched.
                action->setData(entry.id);
                switch (entry.id) {
                case qel::res::ID_EDIT_CUT: connect(action, &QAction::triggered, this, &CProjectView::Cut); break;
                case qel::res::ID_INSERT_PROGRAM:
                    connect(action, &QAction::triggered, this, &CProjectView::InsertProgram);
                    break;
                case qel::res::ID_INSERT_FILE:
                    connect(action, &QAction::triggered, this, &CProjectView::InsertFile);
                    break;
                default: break;
                }
            }
        }
    }
    for (QAction* action : m_pContextMenu->actions()) {
        switch (action->data().toInt()) {
        case qel::res::ID_EDIT_CUT: action->setEnabled(CanCut()); break;
        case qel::res::ID_INSERT_PROGRAM: action->setEnabled(CanInsertProgram()); break;
        case qel::res::ID_INSERT_FILE: action->setEnabled(CanInsertFile()); break;
        default: break;
        }
    }
    return m_pContextMenu;
}

void CProjectView::showContextMenu(const QPoint& globalPos) { contextMenu()->popup(globalPos); }

// ---- commands ---------------------------------------------------------------

// A definition item offers none of the commands; without a selection only Cut
// is offered, and it then does nothing.
bool CProjectView::CanCut() const {
    const TreeItem* item = selectedItem();
    return !item || (item->entry() && (kindOf(item) == EntryKind::Program || EntryKind::isFile(kindOf(item))));
}

bool CProjectView::CanInsertProgram() const {
    const TreeItem* item = selectedItem();
    return item && item->entry() && kindOf(item) == EntryKind::Root;
}

bool CProjectView::CanInsertFile() const {
    const TreeItem* item = selectedItem();
    const std::int32_t kind = kindOf(item);
    // A selected file stands for the category it lies in; insertFileInto makes that step to the
    // parent.
    return item && item->entry() &&
           ((EntryKind::isCategory(kind) && kind != EntryKind::Category) || EntryKind::isFile(kind));
}

void CProjectView::Cut() {
    if (CanCut())
        removeSelected();
}

void CProjectView::InsertProgram() {
    if (!CanInsertProgram())
        return;
    CProject* project = GetProject();
    // A new program group brings a full refill, unlike InsertFile, which adds a single item and
    // leaves the rest of the tree as it is.
    if (project && project->InsertProgram())
        FillTree();
}

void CProjectView::InsertFile() {
    if (CanInsertFile())
        insertFileInto(selectedItem());
}

// Removes the entry from the workspace; nothing goes to the clipboard and no
// file is deleted from disk.
void CProjectView::removeSelected() {
    TreeItem* item = selectedItem();
    CProject* project = GetProject();
    if (!item || !item->entry() || !project)
        return;
    // The document decides first; if it refuses, the tree stays unchanged. After this call the
    // entry may no longer exist, and deleteItem only tests the item's entry pointer for null
    // without following it.
    if (!project->RemoveEntry(item->entry()))
        return;
    // The parent must be fetched before the item is deleted.
    TreeItem* parent = qel::tree::asTreeItem(item->parent());
    deleteItem(item);
    // An emptied folder closes, so that a file added later does not show
    // under a closed picture in an open folder; the root keeps its picture.
    if (parent && parent->childCount() == 0 && isFolderKind(kindOf(parent))) {
        parent->setExpanded(false);
        parent->setIcon(0, m_images[qel::tree::kFolderClosed]);
        parent->setPicture(qel::tree::kFolderClosed);
    }
}

void CProjectView::insertFileInto(TreeItem* category) {
    CProject* project = GetProject();
    if (!category || !project)
        return;
    if (EntryKind::isFile(kindOf(category)))
        category = qel::tree::asTreeItem(category->parent());
    const InsertDialog* dialog = category ? insertDialogFor(kindOf(category)) : nullptr;
    if (!dialog)
        return;
    qel::FileDialogRequest request;
    request.title = QStringLiteral("Insert File into Project");
    request.filter = QString::fromLatin1(dialog->filter);
    request.defaultExtension = QString::fromLatin1(dialog->extension);
    // The user may name a file that does not exist yet, whatever the category. Only input and test
    // files are then created; for the others the missing path is simply listed.
    request.fileMustExist = false;
    if (!project->GetPathName().isEmpty())
        request.folder = QFileInfo(project->GetPathName()).absolutePath();
    // A new program or test file is one step: a missing one is made, after
    // asking.
    const bool createInput =
        kindOf(category) == EntryKind::InputCategory || kindOf(category) == EntryKind::TestCategory;
    request.promptToCreate = createInput;
    const std::optional<QString> chosen = qel::chooseFile(request, window());
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = *chosen;
    // Opening for reading and writing creates the file empty, and the temporary QFile closes it at
    // once. The existence test keeps present files out of this step.
    if (createInput && !QFileInfo::exists(path))
        QFile(path).open(QIODevice::ReadWrite);  // a file that cannot be made is still listed
    CProjectFile* entry = project->InsertFile(QFileInfo(path).fileName(), path, kindOf(category), category->entry());
    if (!entry)
        return;
    // The editor's file is now part of the workspace.
    if (ProjectEditorView* editor = project->GetEditorView(); editor && editor->GetFilePath() == path)
        project->SetCaption(QStringLiteral(" - ") + path);
    // The new item goes among its siblings in alphabetical order; the
    // category keeps its expanded state and picture.
    TreeItem* item = newItem(entry, entry->GetName(), qel::tree::kFilePicture);
    int at = 0;
    // Stops at the first child that sorts after the new item, so b goes between a and c at index
    // 1. If the category is still in list order, the sort on its next expand or collapse settles
    // the final place.
    while (at < category->childCount() && !(*item < *category->child(at)))
        ++at;
    category->insertChild(at, item);
}
