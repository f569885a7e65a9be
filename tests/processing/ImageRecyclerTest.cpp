#include "processing/render/ImageRecycler.h"

#include <gtest/gtest.h>

using namespace quillorbit;

namespace {

const QSize kSize(64, 36);
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// Takes an image, marks it, keeps it and returns the copy handed on.
QImage compose(ImageRecycler& recycler, QRgb mark, QSize size = kSize) {
    QImage image = recycler.take(size, kFormat);
    image.fill(mark);
    recycler.keep(image);
    return image;
}

}  // namespace

TEST(ImageRecycler, ReusesAnImageOnlyOnceEveryCopyHandedOnIsGone) {
    ImageRecycler recycler(4);
    QImage shown = compose(recycler, 0xff112233);
    const uchar* pixels = shown.constBits();

    // Still held by the window: a new image, and the one shown keeps its pixels.
    QImage next = recycler.take(kSize, kFormat);
    EXPECT_NE(next.constBits(), pixels);
    next.fill(0xff445566);
    EXPECT_EQ(shown.pixel(0, 0), 0xff112233);

    // Dropped: the same pixels come back, written without a copy.
    shown = QImage();
    QImage again = recycler.take(kSize, kFormat);
    EXPECT_EQ(again.constBits(), pixels);
    EXPECT_TRUE(again.isDetached());
    again.fill(0xff778899);
    EXPECT_EQ(again.constBits(), pixels);
}

TEST(ImageRecycler, KeepsAtMostItsCountAndOnlyImagesOfTheSizeAndFormatAsked) {
    ImageRecycler recycler(2);
    const QImage first = compose(recycler, 0xff000001);
    EXPECT_FALSE(first.isDetached()) << "kept by the recycler";
    const QImage second = compose(recycler, 0xff000002);
    compose(recycler, 0xff000003);
    // A recycler of two dropped the oldest.
    EXPECT_TRUE(first.isDetached());
    EXPECT_FALSE(second.isDetached());

    // Another size or format: a new image, and the kept ones of the old size are dropped.
    const QImage other = recycler.take(QSize(32, 18), kFormat);
    EXPECT_EQ(other.size(), QSize(32, 18));
    EXPECT_EQ(other.format(), kFormat);
    EXPECT_TRUE(second.isDetached());
    const QImage rgb = recycler.take(kSize, QImage::Format_RGB32);
    EXPECT_EQ(rgb.size(), kSize);
    EXPECT_EQ(rgb.format(), QImage::Format_RGB32);
}
