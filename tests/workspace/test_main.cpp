// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the tests with the settings store and the home folder in a temporary
// folder, so that no test reads or writes the user's own settings.
#include "tests/support/test_home.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

int main(int argc, char** argv) {
    qel::testing::TestHome home;
    if (!home.isValid())
        return 2;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
