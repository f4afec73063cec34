#include "tests/support/test_home.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Windowless by default, also when the test list is read at build time.
    qel::testing::TestHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
