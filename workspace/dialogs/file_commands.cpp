// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/dialogs/file_commands.h"

#include "core/file_access.h"
#include "platform/file_dialog.h"
#include "workspace/project.h"
#include "workspace/project_views.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace qel {
namespace {

enum class Mode { CreateOrOpen, OpenExisting };

// A file that cannot be created or opened ends the command without a message.
// Only a regular file is opened: a FIFO would block the window, a device
// would never end.
bool canOpen(const QString& path, Mode mode) {
    QFile file(path);
    const files::ReadStatus status = files::probeRegularFile(QFile::encodeName(path).toStdString(), SIZE_MAX);
    if (status != files::ReadStatus::NotFound)
        return status == files::ReadStatus::Ok;
    // From here on the file is missing, which is an error just for the Open command.
    if (mode == Mode::OpenExisting)
        return false;
    // The file closes again when this function returns, and the editor then loads it by path.
    return file.open(QIODevice::ReadWrite);  // creates it, empty
}

void putIntoEditor(CProject& project, QWidget* owner, Mode mode) {
    ProjectEditorView* editor = project.GetEditorView();
    if (!editor)
        return;
    // Saves before the dialog appears, so the edits are written even when the user then cancels.
    editor->SaveFile();
    FileDialogRequest request;
    request.title = mode == Mode::CreateOrOpen ? QStringLiteral("Create and Open File") : QStringLiteral("Open File");
    request.filter = QStringLiteral("All-Files (*.*)|*.*||");
    request.fileMustExist = mode == Mode::OpenExisting;
    request.promptToCreate = mode == Mode::CreateOrOpen;
    if (!project.GetPathName().isEmpty())
        request.folder = QFileInfo(project.GetPathName()).absolutePath();
    const std::optional<QString> path = chooseFile(request, owner);
    if (!path || path->isEmpty() || !canOpen(*path, mode))
        return;
    // The editor interface need not be a widget; for one that is not, the cast gives null and
    // enabling is skipped.
    if (auto* widget = dynamic_cast<QWidget*>(editor))
        widget->setEnabled(true);
    editor->LoadFile(*path);
    // The caption changes only when the editor reports the chosen path as its own, so it does not
    // name a file that was not taken.
    if (editor->GetFilePath() == *path)
        project.SetCaption(QStringLiteral(" - ") + *path + QStringLiteral(" (not in Project)"));
}

}  // namespace

void FileNew(CProject& project, QWidget* owner) { putIntoEditor(project, owner, Mode::CreateOrOpen); }
void FileOpen(CProject& project, QWidget* owner) { putIntoEditor(project, owner, Mode::OpenExisting); }

}  // namespace qel
