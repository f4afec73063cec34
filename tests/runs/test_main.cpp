// Runs the tests with the settings store and the home folder in a temporary
// folder, and windows off screen.
#include "tests/support/test_home.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    qel::testing::TestHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
