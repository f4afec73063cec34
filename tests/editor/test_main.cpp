// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's tests run with a QApplication and a settings store of their own.

#include "platform/message_box.h"
#include "tests/support/test_home.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    qel::testing::TestHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    qel::setMessageHandler(qel::printMessageToStderr);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
