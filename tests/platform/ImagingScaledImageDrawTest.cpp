#include "platform/imaging/ScaledImageDraw.h"

#include "platform/imaging/ImageFilters.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillorbit {
namespace {

// Ramps that climb several levels per pixel, with blocks of hard edges, so that a sample taken
// a fraction of a pixel off shows; `alpha` below 255 makes every pixel translucent.
QImage picture(int w, int h, int alpha = 255) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool block = (x / 9 + y / 7) % 2 == 0;
            const int r = (x * 5) % 256;
            const int g = (y * 6) % 256;
            const int b = block ? 230 : 20;
            image.setPixel(x, y, qPremultiply(qRgba(r, g, b, alpha)));
        }
    }
    return image;
}

QImage backdrop(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 60, 200));
    return image;
}

// What Qt's painter draws for the same scale, offset and clip: the reference.
QImage reference(const QImage& image, double scale, QPointF offset, const QRectF& clip,
                 double radius, QImage target) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath path;
    path.addRoundedRect(clip, radius, radius);
    painter.setClipPath(path);
    painter.setTransform(QTransform(scale, 0, 0, scale, offset.x(), offset.y()));
    painter.drawImage(QPointF(0, 0), image);
    return target;
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    long sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int delta = std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                           static_cast<int>((q >> shift) & 0xFF));
                d.largest = std::max(d.largest, delta);
                sum += delta;
            }
        }
    }
    d.mean = static_cast<double>(sum) / (4.0 * a.width() * a.height());
    return d;
}

TEST(ImagingScaledImageDrawTest, MatchesQtsSmoothDrawAtFractionalPlacements) {
    // Shrunk, enlarged and moved by fractions of a pixel, through rounded and square clips, an
    // opaque and a translucent picture land where Qt's smooth draw puts them, within the
    // rounding of the two samplers; outside the clip the target keeps its pixels.
    const struct {
        double scale;
        QPointF offset;
        QRectF clip;
        double radius;
        int alpha;
    } cases[] = {
        {1.0, {3, 2}, {10, 8, 140, 90}, 0, 255},
        {0.93, {10.37, 7.61}, {12.4, 9.3, 130.2, 80.5}, 14, 255},
        {1.73, {-60.3, -40.7}, {10.5, 10.5, 139, 89}, 20, 255},
        {2.5, {-101.25, -77.8}, {0, 0, 160, 100}, 0, 255},
        {1.37, {-20.6, -11.1}, {6.7, 5.2, 140.1, 88.3}, 9.5, 128},
    };
    const QImage opaque = picture(120, 80);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const QImage image = c.alpha == 255 ? opaque : picture(120, 80, c.alpha);
        const QImage before = backdrop(160, 100);
        QImage drawn = before;
        ScaledImageDraw draw;
        draw.draw(image, c.scale, c.offset, nullptr,
                  ScaledImageDraw::Coverage::roundedRect(c.clip, c.radius, drawn.rect()),
                  c.alpha == 255, drawn);
        const QImage expected = reference(image, c.scale, c.offset, c.clip, c.radius, before);
        const Difference d = difference(drawn, expected);
        EXPECT_LE(d.largest, 8);
        EXPECT_LT(d.mean, 0.35);
        for (const QPoint outside : {QPoint(2, 2), QPoint(157, 97), QPoint(155, 50)}) {
            if (!c.clip.adjusted(-1, -1, 1, 1).contains(outside)) {
                EXPECT_EQ(drawn.pixel(outside), before.pixel(outside));
            }
        }
        if (c.scale == 1.0) {
            // A whole-pixel move at scale 1 copies the pixels.
            EXPECT_EQ(drawn.pixel(50, 40), image.pixel(47, 38));
        }
    }
}

TEST(ImagingScaledImageDrawTest, BlursTheRowsBeforeScalingThem) {
    // With a motion blur, the draw equals blurring the whole picture and then drawing it.
    const QImage image = picture(120, 80);
    const struct {
        double radius;
        double angle;
    } blurs[] = {{3.2, 0}, {2.0, 0.6}, {5.5, -2.3}};
    for (const auto& b : blurs) {
        SCOPED_TRACE(b.angle);
        QImage blurred;
        ImageFilters::motionBlur(image, blurred, b.radius, b.angle);
        MotionBlurKernel kernel;
        kernel.configure(b.radius, b.angle, image.width());
        const QRectF clip(8.5, 6.25, 140, 85);
        QImage drawn = backdrop(160, 100);
        ScaledImageDraw draw;
        draw.draw(image, 1.4, {-11.3, -9.6}, &kernel,
                  ScaledImageDraw::Coverage::roundedRect(clip, 12, drawn.rect()), true, drawn);
        const Difference d =
            difference(drawn, reference(blurred, 1.4, {-11.3, -9.6}, clip, 12, backdrop(160, 100)));
        EXPECT_LE(d.largest, 8);
        EXPECT_LT(d.mean, 0.35);
    }
}

}  // namespace
}  // namespace quillorbit
