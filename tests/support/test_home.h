// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a test program sets up before its application object: the home folder
// and the settings store in a temporary folder that is removed at the end,
// windows off screen unless the caller chose a platform, and Qt's standard
// paths in test mode.  Each test process gets a store of its own, so tests
// that run in parallel never share a settings file.

#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace qel::testing {

class TestHome final {
public:
    TestHome() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QStandardPaths::setTestModeEnabled(true);
        if (!m_folder.isValid())
            return;
        qputenv("HOME", m_folder.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_folder.path() + QStringLiteral("/config")).toLocal8Bit());
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    // False when the temporary folder could not be made; the environment is
    // then left as it was and the program should not run its tests.
    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

}  // namespace qel::testing
