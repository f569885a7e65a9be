#include "ui/common/BandedPaint.h"

#include "GlobalPoolHold.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// A row of rounded blocks at fractional positions, outlined, with text: what the timeline and
// the inspector cards draw.
void drawBlocks(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i) {
        const QRectF block(3.37 + i * 61.3, 5.5 + i * 0.25, 55.6, 30 + i * 11.7);
        painter.setPen(QPen(QColor(30, 120, 240, 200), 2));
        painter.setBrush(QColor(30, 120, 240, 90));
        painter.drawRoundedRect(block, 6, 6);
        painter.setPen(Qt::white);
        painter.drawText(block, Qt::AlignCenter, QStringLiteral("Zoom %1").arg(i));
    }
}

QImage painted(double scale, bool banded) {
    QImage image(QSize(400, 120) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(20, 20, 24));
    QPainter painter(&image);
    if (banded) {
        BandedPaint::paint(painter, QRect(0, 0, 400, 120), [&] { drawBlocks(painter); });
    } else {
        drawBlocks(painter);
    }
    return image;
}

TEST(BandedPaint, BandsPaintExactlyWhatOnePassPaintsAtEveryScale) {
    for (const double scale : {1.0, 2.0}) {
        const QImage whole = painted(scale, false);
        const QImage bands = painted(scale, true);
        EXPECT_TRUE(whole == bands) << "at scale " << scale;
    }
}

// Painted whole, each block is a fill the raster engine splits across Qt's global pool and
// waits for; in bands nothing waits on that pool, even when all of its threads are busy.
TEST(BandedPaint, NothingWaitsOnQtsGlobalPool) {
    {
        testing::GlobalPoolHold hold;
        painted(1, true);
        EXPECT_FALSE(hold.stalled());
    }
    {
        // The check itself: the same blocks painted whole do wait.
        testing::GlobalPoolHold hold(300);
        painted(1, false);
        EXPECT_TRUE(hold.stalled());
    }
}

}  // namespace
}  // namespace quillorbit
