// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test program's main: the environment's application object, the
// settings store and everything Qt writes in a temporary home that is
// removed at the end, and windows off screen.

#include "shell/qel_app.h"
#include "tests/support/test_home.h"

#include <QtTest>

#define QEL_SHELL_TEST_MAIN(TestClass)          \
    int main(int argc, char** argv) {           \
        qel::testing::TestHome home;            \
        if (!home.isValid())                    \
            return 2;                           \
        CQelApp app(argc, argv);                \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
