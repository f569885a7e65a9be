#include "platform/imaging/ImageFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace quillorbit {
namespace {

QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

long alphaSum(const QImage& image) {
    long sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qAlpha(image.pixel(x, y));
        }
    }
    return sum;
}

TEST(ImagingFiltersTest, GaussianBlurSpreadsSymmetricallyAndKeepsTheTotal) {
    QImage image = blank(81, 81);
    QImage block = image;
    for (int y = 38; y < 43; ++y) {
        for (int x = 38; x < 43; ++x) {
            image.setPixel(x, y, qRgba(255, 255, 255, 255));
        }
    }
    const long before = alphaSum(image);
    ImageFilters::gaussianBlur(image, 4);
    EXPECT_NEAR(static_cast<double>(alphaSum(image)), before, before * 0.03);
    EXPECT_LT(qAlpha(image.pixel(40, 40)), 255);
    EXPECT_GT(qAlpha(image.pixel(40, 46)), 0);  // reaches a standard deviation and more
    EXPECT_EQ(image.pixel(34, 40), image.pixel(46, 40));
    EXPECT_EQ(image.pixel(40, 34), image.pixel(40, 46));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    ImageFilters::gaussianBlur(block, 0);  // no radius: unchanged
    EXPECT_EQ(block, blank(81, 81));
}

TEST(ImagingFiltersTest, BlurEdgesAreTransparentOrExtended) {
    QImage flat(30, 30, QImage::Format_ARGB32_Premultiplied);
    flat.fill(Qt::white);
    QImage clamped = flat;
    ImageFilters::gaussianBlur(clamped, 5, ImageFilters::Edge::Clamp);
    EXPECT_EQ(clamped, flat);
    QImage faded = flat;
    ImageFilters::gaussianBlur(faded, 5, ImageFilters::Edge::Transparent);
    EXPECT_LT(qAlpha(faded.pixel(0, 15)), 200);
    EXPECT_EQ(qAlpha(faded.pixel(15, 15)), 255);
}

TEST(ImagingFiltersTest, MotionBlurSmearsAlongItsAngleOnly) {
    // A single opaque pixel; angle 0 smears it sideways, angle π/2 up and down.
    QImage dot = blank(21, 21);
    dot.setPixel(10, 10, qRgba(255, 255, 255, 255));
    QImage out;
    ImageFilters::motionBlur(dot, out, 4, 0);
    EXPECT_GT(qAlpha(out.pixel(6, 10)), 0);
    EXPECT_GT(qAlpha(out.pixel(14, 10)), 0);
    EXPECT_EQ(qAlpha(out.pixel(10, 6)), 0);
    EXPECT_EQ(qAlpha(out.pixel(10, 10)), qRound(255.0 / 9));
    ImageFilters::motionBlur(dot, out, 4, std::numbers::pi / 2);
    EXPECT_GT(qAlpha(out.pixel(10, 6)), 0);
    EXPECT_EQ(qAlpha(out.pixel(6, 10)), 0);
    ImageFilters::motionBlur(dot, out, 0.2, 0);  // below half a pixel: a copy
    EXPECT_EQ(out, dot);
}

TEST(ImagingFiltersTest, MotionBlurIsTheMeanOfItsTapsInEveryDirection) {
    // Random premultiplied pixels; every output component must be the mean of the n taps
    // along the angle (edge pixels repeated), rounded: within one of the exact mean.
    std::mt19937 random(11);
    QImage src(37, 29, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const auto a = static_cast<std::uint32_t>(random() % 256);
            const auto c = [&] { return static_cast<std::uint32_t>(random() % (a + 1)); };
            // Raw premultiplied words: pixel()/setPixel() would convert.
            reinterpret_cast<std::uint32_t*>(src.scanLine(y))[x] =
                (a << 24) | (c() << 16) | (c() << 8) | c();
        }
    }
    QImage out;
    for (const double radius : {1.2, 4.0, 12.0, 30.0}) {
        for (int step = 0; step < 16; ++step) {
            const double angle = step * std::numbers::pi / 8 + 0.05 * (step % 3);
            ImageFilters::motionBlur(src, out, radius, angle);
            const int n = std::min(2 * static_cast<int>(std::ceil(radius)) + 1, 25);
            for (int y = 0; y < src.height(); ++y) {
                for (int x = 0; x < src.width(); ++x) {
                    double sum[4] = {0, 0, 0, 0};
                    for (int k = 0; k < n; ++k) {
                        const double t = -radius + 2.0 * radius * k / (n - 1);
                        const int sx =
                            std::clamp(x + static_cast<int>(std::lround(t * std::cos(angle))), 0,
                                       src.width() - 1);
                        const int sy =
                            std::clamp(y + static_cast<int>(std::lround(-t * std::sin(angle))), 0,
                                       src.height() - 1);
                        const QRgb p = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
                        sum[0] += qRed(p);
                        sum[1] += qGreen(p);
                        sum[2] += qBlue(p);
                        sum[3] += qAlpha(p);
                    }
                    const QRgb got = reinterpret_cast<const QRgb*>(out.constScanLine(y))[x];
                    const int channels[4] = {qRed(got), qGreen(got), qBlue(got), qAlpha(got)};
                    for (int c = 0; c < 4; ++c) {
                        ASSERT_LT(std::abs(channels[c] - sum[c] / n), 1.0)
                            << "radius " << radius << " angle " << angle << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(ImagingFiltersTest, AlphaMaskAndAlphaMultiply) {
    QImage image(4, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(200, 100, 50, 255));
    QImage mask = blank(4, 1);
    mask.setPixel(1, 0, qRgba(255, 255, 255, 255));
    mask.setPixel(2, 0, qRgba(128, 128, 128, 128));
    ImageFilters::blendWithAlphaMask(image, mask);
    EXPECT_EQ(image.pixel(0, 0), 0u);
    EXPECT_EQ(image.pixel(1, 0), qRgba(200, 100, 50, 255));
    EXPECT_NEAR(qAlpha(image.pixel(2, 0)), 128, 1);
    EXPECT_NEAR(qRed(image.pixel(2, 0)), 100, 1);
    ImageFilters::multiplyAlpha(image, 0.5);
    EXPECT_NEAR(qAlpha(image.pixel(1, 0)), 128, 1);
    EXPECT_NEAR(qGreen(image.pixel(1, 0)), 50, 1);
}

TEST(ImagingFiltersTest, LinearGradientAndRadialMask) {
    QImage image(101, 3, QImage::Format_ARGB32_Premultiplied);
    ImageFilters::linearGradient(image, {0.5, 1}, {100.5, 1}, Qt::black, Qt::white);
    EXPECT_EQ(qRed(image.pixel(0, 1)), 0);
    EXPECT_EQ(qRed(image.pixel(50, 1)), 128);
    EXPECT_EQ(qRed(image.pixel(100, 1)), 255);
    EXPECT_EQ(image.pixel(30, 0), image.pixel(30, 2));

    QImage disc(21, 21, QImage::Format_ARGB32_Premultiplied);
    ImageFilters::radialMask(disc, {10.5, 10.5}, 5, 9);
    EXPECT_EQ(qAlpha(disc.pixel(10, 10)), 255);
    EXPECT_EQ(qAlpha(disc.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(disc.pixel(17, 10)), 128);  // distance 7: half-way between 5 and 9
}

TEST(ImagingFiltersTest, ColorControls) {
    struct Case {
        double brightness;
        double contrast;
        double saturation;
        QRgb in;
        QRgb out;
    };
    const Case cases[] = {
        {0, 1, 1, qRgb(10, 120, 230), qRgb(10, 120, 230)},
        {0.1, 1, 1, qRgb(10, 120, 250), qRgb(36, 146, 255)},
        {0, 2, 1, qRgb(64, 128, 200), qRgb(1, 129, 255)},
        {0, 1, 0, qRgb(255, 0, 0), qRgb(54, 54, 54)},
    };
    for (const Case& c : cases) {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setPixel(0, 0, c.in);
        ImageFilters::colorControls(image, c.brightness, c.contrast, c.saturation);
        const QRgb got = image.pixel(0, 0);
        EXPECT_NEAR(qRed(got), qRed(c.out), 1);
        EXPECT_NEAR(qGreen(got), qGreen(c.out), 1);
        EXPECT_NEAR(qBlue(got), qBlue(c.out), 1);
        EXPECT_EQ(qAlpha(got), 255);
    }
}

TEST(ImagingFiltersTest, RoundedRectangleCutsItsCorners) {
    QImage image = blank(40, 40);
    ImageFilters::fillRoundedRect(image, {0, 0, 40, 40}, 12, Qt::white);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(20, 0)), 255);
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 255);
    QImage square = blank(40, 40);
    ImageFilters::fillRoundedRect(square, {0, 0, 40, 40}, 0, Qt::white);
    EXPECT_EQ(qAlpha(square.pixel(0, 0)), 255);
}

}  // namespace
}  // namespace quillorbit
