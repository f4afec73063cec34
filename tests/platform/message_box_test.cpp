// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace qel {
namespace {

// A short text under a long caption: the box leaves room for the caption and
// the title bar's icon and three buttons (about 100 pixels under common window
// managers), which would otherwise cut the caption short.
TEST(MessageBox, IsWideEnoughForItsCaption) {
    Message message;
    message.caption = QStringLiteral("Insert File into Project with a rather long caption");
    message.text = QStringLiteral("x");
    message.buttons = MessageButtons::YesNo;
    int boxWidth = 0, captionWidth = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxWidth = box->width();
        captionWidth = box->fontMetrics().horizontalAdvance(message.caption);
        box->done(QMessageBox::No);
    });
    EXPECT_EQ(showMessage(message), MessageResult::No);
    EXPECT_GE(boxWidth, captionWidth + 100);
}

}  // namespace
}  // namespace qel

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
