#include "platform/imaging/CursorImages.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// The drawn pictures: their size and that their hot spot is on the outline's tip.
TEST(ImagingCursorImagesTest, DrawnPicturesHaveTheirTipAtTheHotSpot) {
    struct Case {
        CursorPicture picture;
        QSize size;
        QPointF hotSpot;
    };
    const Case cases[] = {{CursorImages::drawnArrow(), {22, 32}, {1, 1}},
                          {CursorImages::drawnHand(), {26, 32}, {12, 1}}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.picture.image.size(), c.size);
        EXPECT_EQ(c.picture.hotSpot, c.hotSpot);
        const QPoint tip = c.picture.hotSpot.toPoint();
        EXPECT_GT(qAlpha(c.picture.image.pixel(tip)), 100);
        // Nothing of the picture lies up and to the right of the tip.
        EXPECT_EQ(qAlpha(c.picture.image.pixel(tip + QPoint(4, -1))), 0);
        // Some black fill below the tip, and a white outline.
        bool black = false;
        bool white = false;
        for (int y = 0; y < c.size.height(); ++y) {
            for (int x = 0; x < c.size.width(); ++x) {
                const QRgb p = c.picture.image.pixel(x, y);
                black = black || (qAlpha(p) == 255 && qRed(p) == 0);
                white = white || (qAlpha(p) == 255 && qRed(p) == 255);
            }
        }
        EXPECT_TRUE(black);
        EXPECT_TRUE(white);
    }
}

TEST(ImagingCursorImagesTest, PicturesAreNeverEmpty) {
    for (const CursorPicture& p : {CursorImages::arrow(), CursorImages::hand()}) {
        ASSERT_FALSE(p.image.isNull());
        EXPECT_GE(p.hotSpot.x(), 0);
        EXPECT_GE(p.hotSpot.y(), 0);
        EXPECT_LT(p.hotSpot.x(), p.image.width());
        EXPECT_LT(p.hotSpot.y(), p.image.height());
    }
    EXPECT_TRUE(CursorImages::fromTheme("no_such_cursor_name").image.isNull());
}

}  // namespace
}  // namespace quillorbit
