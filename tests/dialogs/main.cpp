#include "tests/support/test_home.h"

#include <gtest/gtest.h>
#include <QApplication>

// The dialogs need a widget application and a settings store of their own.
int main(int argc, char** argv) {
    qel::testing::TestHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
