#include "platform/file_dialog.h"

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

std::optional<QString> chooseFile(const FileDialogRequest& request, QWidget* owner) {
    std::optional<QString> chosen;
    if (s_chooser) {
        chosen = s_chooser(request);
    } else {
        QFileDialog dialog(owner, request.title, QString(), toQtFilter(request.filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.defaultExtension);
        dialog.setOption(QFileDialog::ReadOnly, false);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (chosen)
        chosen = withDefaultExtension(*chosen, request.defaultExtension);
    return chosen;
}

}  // namespace qel
