#include "platform/file_dialog.h"

#include "platform/message_box.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace qel {
namespace {
FileChooser s_chooser;
}

void setFileChooser(FileChooser chooser) { s_chooser = std::move(chooser); }

QString toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        QString pattern2 = pattern;
        pattern2.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (description.contains(QLatin1Char('(')) ? description : description + " (" + pattern2 + ")");
    }
    return filters.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString& path, const QString& extension) {
    if (extension.isEmpty() || path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + extension;
}

namespace {

std::optional<QString> runDialog(const FileDialogRequest& request, QWidget* owner) {
    QFileDialog dialog(owner, request.title, QString(), toQtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultExtension);
    dialog.setOption(QFileDialog::ReadOnly, false);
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
    return showMessage(message, owner) == MessageResult::Yes;
}

}  // namespace

std::optional<QString> chooseFile(const FileDialogRequest& request, QWidget* owner) {
    // Declining to create a missing file goes back to the dialog.
    for (;;) {
        std::optional<QString> chosen = s_chooser ? s_chooser(request) : runDialog(request, owner);
        if (!chosen)
            return std::nullopt;
        chosen = withDefaultExtension(*chosen, request.defaultExtension);
        if (!request.promptToCreate || chosen->isEmpty() || QFileInfo::exists(*chosen) ||
            confirmCreation(request, *chosen, owner))
            return chosen;
    }
}

}  // namespace qel
