// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/source_opening.h"

#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "workspace/project.h"

#include <QFileInfo>
#include <QMdiArea>

namespace {

// Shows a source file in the first open workspace that lists it, or in a new workspace made for
// it. openSourceFile resolves the path once and compares it with the file entries of each
// workspace; without a match it inserts the file, fills the tree and opens the editor. Paths are
// compared in the form fullPath gives: symbolic links are resolved for an existing file, while a
// missing one, which has no canonical path, keeps its absolute path.
QString fullPath(const QString& path) {
    const QFileInfo file(path);
    return file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
}

// The path must already have gone through fullPath, since only the entry's side is converted here.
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
    // A null `from` searches the whole list; a `from` that is not in the list yields nullptr.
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
        // The program is inserted first so that the search can start at it, which passes over the
        // input categories of programs listed earlier.
        const CProjectFile* program = project.InsertProgram();
        kind = EntryKind::InputCategory;
        category = program && project.GetFileList() ? categoryAfter(*project.GetFileList(), program, kind) : nullptr;
    } else if (project.GetFileList()) {
        category = categoryAfter(*project.GetFileList(), nullptr, kind);
    }
    // Without a category nothing is inserted and the result is false.
    return category && project.InsertFile(name, path, kind, category);
}

void activateWindowOf(CMainFrame& frame, const CProject& project) {
    for (CChildFrame* window : frame.ChildFrames())
        if (window->Project() == &project) {
            frame.mdiArea()->setActiveSubWindow(window);
            return;
        }
}

}  // namespace

bool isSourceFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    // The comparison is case-sensitive and looks only past the last dot: "a.b.lcp" is a source,
    // "a.LCP" is not.
    return suffix == QLatin1String("lcp") || suffix == QLatin1String("lcl");
}

bool openSourceFile(CMainFrame& frame, const QString& path) {
    const QString source = fullPath(path);
    for (CProject* project : frame.Workspaces())
        if (listsFile(*project, source)) {
            activateWindowOf(frame, *project);
            project->ShowFileInEditor(source, kNoTreeItem);
            return true;
        }
    CProject* project = frame.NewWorkspace();
    if (!project)
        return false;
    insertSource(*project, source);
    // The entry was added after NewWorkspace had set up the window, so the tree is filled
    // afterwards.
    if (ProjectTreeView* tree = project->GetTreeView())
        tree->FillTree();
    project->ShowFileInEditor(source, kNoTreeItem);
    return true;
}
