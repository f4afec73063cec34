// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_dialog.h"

#include "platform/message_box.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QStringList>
#include <QTreeView>

namespace qel {
namespace {
// While set, it replaces the dialog for all requests; the extension and creation steps still
// follow.
FileChooser s_chooser;
}

void setFileChooser(FileChooser chooser) { s_chooser = std::move(chooser); }

// Turns "Text|*.txt;*.log|All|*.*||" into "Text (*.txt *.log);;All (*)". The closing bars vanish
// with the empty parts, and a label without a pattern is dropped.
QString toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern.trimmed() == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString& path, const QString& extension) {
    // With the extension "prj", "/w/a" becomes "/w/a.prj" and "/w/a.txt" stays as it is. The
    // extension comes without its dot.
    if (extension.isEmpty() || path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + extension;
}

namespace {

// Big enough that names, sizes and dates can be read in the detail view.
void fitFileDialog(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    QSize size(860, 520);
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size);
    // The name takes the free width; size, type and date show whole.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

std::optional<QString> runDialog(const FileDialogRequest& request, QWidget* owner) {
    // Without an owner the dialog belongs to the window the user works in.
    QFileDialog dialog(owner ? owner : QApplication::activeWindow(), request.title, request.folder,
                       toQtFilter(request.filter));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultExtension);
    // The labels as the program words them; the patterns stay behind them.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    fitFileDialog(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().first();
    return std::nullopt;
}

// Yes when the user wants the missing file created.
bool confirmCreation(const FileDialogRequest& request, const QString& path, QWidget* owner) {
    Message message;
    message.text = QStringLiteral("%1\nThis file does not exist.\nDo you want to create it?").arg(path);
    message.caption = request.title;
    message.icon = MessageIcon::Question;
    message.buttons = MessageButtons::YesNo;
    // Closing the question without a Yes counts as declining.
    return showMessage(message, owner) == MessageResult::Yes;
}

}  // namespace

std::optional<QString> chooseFile(const FileDialogRequest& request, QWidget* owner) {
    // Declining to create a missing file goes back to the dialog.
    for (;;) {
        std::optional<QString> chosen = s_chooser ? s_chooser(request) : runDialog(request, owner);
        if (!chosen)
            return std::nullopt;
        // The extension goes on first, so the existence test looks at the final name.
        chosen = withDefaultExtension(*chosen, request.defaultExtension);
        // The tests run left to right, so the question appears only for a missing, non-empty path
        // in a request that wants it.
        if (!request.promptToCreate || chosen->isEmpty() || QFileInfo::exists(*chosen) ||
            confirmCreation(request, *chosen, owner))
            return chosen;
    }
}

}  // namespace qel
