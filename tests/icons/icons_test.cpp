// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/icons/icons.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Share of pixels that are not fully transparent.
double coverage(const QImage& image) {
    // Counts a pixel with any alpha above 0 as one whole pixel, so faint antialiased edges weigh
    // as much as solid ones.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0;
    // An image without pixels gives 0.0 / 0, which is NaN; NaN is not greater than 0.15, so the
    // callers' checks fail on it.
    return double(opaque) / (image.width() * image.height());
}

TEST(Icons, EveryNumberedPictureRendersAtSmallAndHighDpiSizes) {
    const int numbers[] = {128, 133, 134, 135, 136, 150, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165};
    for (int id : numbers) {
        const QIcon icon = qel::icons::forResource(id);
        // A null icon ends the whole test here, so the ids after it go unchecked; the size and
        // coverage checks below let the loop go on.
        ASSERT_FALSE(icon.isNull()) << id;
        for (int size : {16, 24, 32, 64}) {
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            EXPECT_EQ(image.size(), QSize(size, size)) << id;
            // At 16 by 16 this takes at least 39 of the 256 pixels (0.15 * 256 = 38.4).
            EXPECT_GT(coverage(image), 0.15) << id << " at " << size;
        }
        const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(sharp.size(), QSize(32, 32)) << id;
    }
}

TEST(Icons, EveryToolbarCommandHasAPicture) {
    const int commands[] = {57600, 57601, 57603, 32774, 32773, 32775, 57635, 57634, 57637,
                            57607, 57664, 57669, 32785, 32788, 32805, 32807, 32790, 32789};
    for (int id : commands) {
        const QIcon icon = qel::icons::forCommand(id);
        ASSERT_FALSE(icon.isNull()) << id;
        EXPECT_GT(coverage(icon.pixmap(QSize(16, 16)).toImage()), 0.15) << id;
    }
    EXPECT_TRUE(qel::icons::forCommand(57643).isNull());  // Undo has no picture
    EXPECT_TRUE(qel::icons::named(QStringLiteral("no-such-picture")).isNull());
    EXPECT_TRUE(qel::icons::forResource(129).isNull());
}

TEST(Icons, DisabledLookIsFadedNotBlank) {
    const QIcon icon = qel::icons::forCommand(32788);
    const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    EXPECT_GT(coverage(disabled), 0.15);
    // The comparison is strict, so the normal picture must itself have some alpha at (8, 8).
    EXPECT_LT(qAlpha(disabled.pixel(8, 8)), qAlpha(normal.pixel(8, 8)));
}

TEST(Icons, SplashHasItsSizeAtEveryPixelRatio) {
    const QPixmap plain = qel::icons::splash();
    EXPECT_EQ(plain.size(), QSize(520, 317));
    const QPixmap sharp = qel::icons::splash(2.0);
    EXPECT_EQ(sharp.size(), QSize(1040, 634));
    // The pixel size divided by the ratio: 1040 / 2 = 520 and 634 / 2 = 317.
    EXPECT_EQ(sharp.deviceIndependentSize().toSize(), QSize(520, 317));
    EXPECT_EQ(coverage(plain.toImage()), 1.0);  // opaque everywhere
}

}  // namespace

int main(int argc, char** argv) {
    // Windowless by default, also when the test list is read at build time.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin here, so the variable must be set before; the pixmaps in the
    // tests need this object alive.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
