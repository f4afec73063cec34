// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/source_opening.h"

#include "platform/doc_template.h"
#include "workspace/project.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace {

QString fullPath(const QString& path) {
    const QFileInfo file(path);
    return file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
}

bool listsFile(const CProject& project, const QString& path) {
    const CProjectFileList* list = project.GetFileList();
    if (!list)
        return false;
    for (const auto& entry : *list)
        if (EntryKind::isFile(entry->GetKind()) && fullPath(entry->GetPath()) == path)
            return true;
    return false;
}

// The entry of the first category of `kind` after `from` in the list.
const CProjectFile* categoryAfter(const CProjectFileList& list, const CProjectFile* from, std::int32_t kind) {
    bool after = from == nullptr;
    for (const auto& entry : list) {
        after = after || entry.get() == from;
        if (after && entry->GetKind() == kind)
            return entry.get();
    }
    return nullptr;
}

// A program goes into a program group of its own, a library among the libraries.
bool insertSource(CProject& project, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const CProjectFile* category = nullptr;
    std::int32_t kind = EntryKind::LibraryCategory;
    if (QFileInfo(path).suffix() == QLatin1String("lcp")) {
        const CProjectFile* program = project.InsertProgram();
        kind = EntryKind::InputCategory;
        category = program && project.GetFileList() ? categoryAfter(*project.GetFileList(), program, kind) : nullptr;
    } else if (project.GetFileList()) {
        category = categoryAfter(*project.GetFileList(), nullptr, kind);
    }
    return category && project.InsertFile(name, path, kind, category);
}

void activateWindowOf(CProject& project) {
    auto* view = dynamic_cast<QWidget*>(project.GetEditorView());
    for (QWidget* widget = view; widget; widget = widget->parentWidget())
        if (auto* window = qobject_cast<QMdiSubWindow*>(widget); window && window->mdiArea()) {
            window->mdiArea()->setActiveSubWindow(window);
            return;
        }
}

}  // namespace

bool isSourceFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix == QLatin1String("lcp") || suffix == QLatin1String("lcl");
}

bool openSourceFile(CDocManager& workspaces, const QString& path) {
    const QString source = fullPath(path);
    for (CDocument* document : workspaces.GetDocuments())
        if (auto* project = dynamic_cast<CProject*>(document); project && listsFile(*project, source)) {
            activateWindowOf(*project);
            project->ShowFileInEditor(source, kNoTreeItem);
            return true;
        }
    auto* project = dynamic_cast<CProject*>(workspaces.OpenNewDocument());
    if (!project)
        return false;
    insertSource(*project, source);
    if (ProjectTreeView* tree = project->GetTreeView())
        tree->FillTree();
    project->ShowFileInEditor(source, kNoTreeItem);
    return true;
}
