#pragma once
// A test program's main: the settings store and everything Qt writes go to a
// temporary home that is removed at the end, and windows are off screen.

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#define QEL_SHELL_TEST_MAIN(TestClass)                                              \
    int main(int argc, char** argv) {                                               \
        QTemporaryDir home;                                                         \
        qputenv("HOME", home.path().toUtf8());                                      \
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8()); \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                          \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                \
        QStandardPaths::setTestModeEnabled(true);                                   \
        QApplication app(argc, argv);                                               \
        TestClass test;                                                             \
        return QTest::qExec(&test, argc, argv);                                     \
    }
