// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the test programs that need the environment's application
// object: the tests run with the home folder and the settings store in a
// temporary folder of their own, and windows off screen.
#include "shell/qel_app.h"
#include "tests/support/test_home.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qel::testing::TestHome home;
    if (!home.isValid())
        return 2;
    CQelApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
