// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test program's main: the settings store and everything Qt writes go to a
// temporary home that is removed at the end, and windows are off screen.

#include "tests/support/test_home.h"

#include <QApplication>
#include <QtTest>

#define QEL_SHELL_TEST_MAIN(TestClass)          \
    int main(int argc, char** argv) {           \
        qel::testing::TestHome home;            \
        if (!home.isValid())                    \
            return 2;                           \
        QApplication app(argc, argv);           \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
