// The editor's tests run with a QApplication and a settings store of their own.

#include "platform/message_box.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    qel::setMessageHandler(qel::printMessageToStderr);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
