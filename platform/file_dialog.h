// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File dialogs of the kind that opens files.  Tests replace the dialog with a
// chooser that returns a chosen path (or nothing, for Cancel).

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace qel {

struct FileDialogRequest {
    QString title;
    QString filter;               // "Description (*.ext)|*.ext||" form
    QString defaultExtension;     // appended to a name typed without extension; may be empty
    bool fileMustExist = true;    // false: a missing file may be named
    bool promptToCreate = false;  // ask before naming a missing file
    QString folder;               // where the dialog starts; empty: the current folder
    bool save = false;            // a dialog of the kind that saves files
    QString proposedName;         // file name shown at the start; may be empty
};

// Shows the dialog (owned by the active window when `owner` is null);
// returns the chosen full path, or nothing for Cancel.
std::optional<QString> chooseFile(const FileDialogRequest& request, QWidget* owner);

using FileChooser = std::function<std::optional<QString>(const FileDialogRequest&)>;
// Replaces the dialog (tests); an empty function restores it.  The question
// whether to create a missing file still follows the chooser's answer, and a
// No asks the chooser again.
void setFileChooser(FileChooser chooser);

// Turns "Desc (*.a)|*.a|Other|*.b||" into Qt's "Desc (*.a) (*.a);;Other (*.b)":
// each label as it is, then the patterns Qt filters by (the dialog shows
// only the label).  "*.*" becomes "*", which also matches names without a dot.
QString toQtFilter(const QString& filter);

// Appends ".ext" to a path whose file name has no extension.
QString withDefaultExtension(const QString& path, const QString& extension);

}  // namespace qel
