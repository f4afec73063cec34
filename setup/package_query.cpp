// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/package_query.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace setup {

// Runs dpkg-query and takes the package name from its output; failing to start, exceeding 30
// seconds, crashing or a nonzero exit code all yield nothing.
std::optional<std::string> packageOwning(const std::filesystem::path& file) {
    QProcess query;
    query.start(QStringLiteral("dpkg-query"),
                {QStringLiteral("--search"), QStringLiteral("--"), QString::fromStdString(file.string())});
    constexpr int kWaitMs = 30000;
    if (!query.waitForFinished(kWaitMs) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    // One line "PACKAGE: PATH" (a file several packages share names them all).
    const QString line = QString::fromLocal8Bit(query.readAllStandardOutput());
    // The space matters: "name:amd64: /usr/bin/x" is cut after "amd64", not at the first colon.
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    if (colon <= 0)
        return std::nullopt;
    return line.left(colon).toStdString();
}

}  // namespace setup
