/*
 * Tests the image filters in two ways: chosen pixels whose result can be worked out by hand, and
 * slow reference calculations written out here. The Gaussian blur must equal referenceGaussian bit
 * for bit, the motion blur must stay within one of a mean computed in its test, and the tint must
 * equal a filled image put through the alpha mask. The images are small and premultiplied, and the
 * random ones come from fixed seeds, so a failure repeats from run to run.
 */
#include "platform/imaging/ImageFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace quillorbit {
namespace {

// The fill is needed because a new QImage holds uninitialised pixels, which would upset the alpha
// sums and the comparisons.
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
    // Five by five opaque pixels centred on (40, 40): the alpha sum starts at 25 × 255 = 6375, so
    // the 3 % allowed below for rounding is about 191.
    for (int y = 38; y < 43; ++y) {
        for (int x = 38; x < 43; ++x) {
            image.setPixel(x, y, qRgba(255, 255, 255, 255));
        }
    }
    const long before = alphaSum(image);
    ImageFilters::gaussianBlur(image, 4);
    EXPECT_NEAR(static_cast<double>(alphaSum(image)), before, before * 0.03);
    EXPECT_LT(qAlpha(image.pixel(40, 40)), 255);
    // By the rule in referenceGaussian, a deviation of 4 gives boxes 7, 7 and 9 wide, reaching 3 +
    // 3 + 4 = 10 pixels. The block ends at 42, so 46 is well inside the blur and the corner far
    // outside it.
    EXPECT_GT(qAlpha(image.pixel(40, 46)), 0);  // reaches a standard deviation and more
    // 34 and 46 both lie six pixels from the centre 40, so a box placed off centre would make them
    // differ.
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
    // With the edge pixels repeated, each mean is taken over equal values, so a flat image must
    // come back unchanged.
    EXPECT_EQ(clamped, flat);
    QImage faded = flat;
    ImageFilters::gaussianBlur(faded, 5, ImageFilters::Edge::Transparent);
    EXPECT_LT(qAlpha(faded.pixel(0, 15)), 200);
    // A deviation of 5 gives boxes 9, 9 and 11 wide, a reach of 4 + 4 + 5 = 13 pixels. The centre
    // is 15 from the left edge and 14 from the right, so no transparent pixel gets into its mean.
    EXPECT_EQ(qAlpha(faded.pixel(15, 15)), 255);
}

// Random premultiplied pixels.
QImage noise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto a = static_cast<std::uint32_t>(random() % 256);
            // Each colour component is drawn from 0 to a, since a premultiplied component may not
            // exceed its alpha.
            const auto c = [&] { return static_cast<std::uint32_t>(random() % (a + 1)); };
            // Raw premultiplied words: pixel()/setPixel() would convert.
            reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] =
                (a << 24) | (c() << 16) | (c() << 8) | c();
        }
    }
    return image;
}

// The blur as ImageFilters.h states it: three box widths from the rule, each a pass along
// the rows and then down the columns, one component at a time.
QImage referenceGaussian(const QImage& src, double sigma, ImageFilters::Edge edge) {
    // The widest odd box not above the ideal width. For a deviation of 3, sqrt(37) is 6.08,
    // floored to 6 and lowered to 5; the outer max keeps the width at least 1 for tiny deviations.
    int wl = static_cast<int>(std::floor(std::sqrt(12 * sigma * sigma / 3 + 1)));
    wl = std::max(wl % 2 == 0 ? wl - 1 : wl, 1);
    // How many of the three passes use the narrower box, the rest being two wider. For a deviation
    // of 3 and wl 5 this is -36 / -24 = 1.5, rounded to 2, so the widths are 5, 5 and 7.
    const long small =
        std::lround((12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4));
    QImage image = src.copy();
    const int w = image.width();
    const int h = image.height();
    for (int pass = 0; pass < 3; ++pass) {
        const int width = pass < small ? wl : wl + 2;
        const int r = (width - 1) / 2;
        for (const bool rows : {true, false}) {
            // Each direction reads from a snapshot; reading the image being written would feed
            // already blurred pixels into their neighbours' sums.
            const QImage before = image.copy();
            const auto at = [&](int x, int y) -> std::uint32_t {
                if (x < 0 || x >= w || y < 0 || y >= h) {
                    // Outside pixels add nothing, yet the sum is still divided by the full box
                    // width, which is what fades the edges.
                    if (edge == ImageFilters::Edge::Transparent) {
                        return 0;
                    }
                    x = std::clamp(x, 0, w - 1);
                    y = std::clamp(y, 0, h - 1);
                }
                return reinterpret_cast<const std::uint32_t*>(before.constScanLine(y))[x];
            };
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    std::uint32_t out = 0;
                    for (int c = 0; c < 4; ++c) {
                        std::uint32_t sum = 0;
                        for (int j = -r; j <= r; ++j) {
                            sum += (at(rows ? x + j : x, rows ? y : y + j) >> (8 * c)) & 0xFFu;
                        }
                        // Adding half the width before dividing rounds to the nearest value: with
                        // width 5, a sum of 7 gives 1 and a sum of 8 gives 2.
                        const auto mean = (sum + static_cast<std::uint32_t>(width / 2)) /
                                          static_cast<std::uint32_t>(width);
                        out |= std::min(mean, 255u) << (8 * c);
                    }
                    reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] = out;
                }
            }
        }
    }
    return image;
}

TEST(ImagingFiltersTest, GaussianBlurIsItsThreeBoxPassesExactly) {
    // Narrow and wide boxes (beyond 256 bytes a box takes another path), both edge rules.
    const QImage src = noise(23, 19, 7);
    // The image is 23 by 19, so the boxes for 80 and 140, at least 159 and 279 wide, span more
    // than the whole picture and put the edge rule to work at each pixel.
    for (const double sigma : {0.8, 3.0, 9.0, 80.0, 140.0}) {
        for (const auto edge : {ImageFilters::Edge::Transparent, ImageFilters::Edge::Clamp}) {
            QImage blurred = src.copy();
            ImageFilters::gaussianBlur(blurred, sigma, edge);
            EXPECT_EQ(blurred, referenceGaussian(src, sigma, edge))
                << sigma << " " << static_cast<int>(edge);
        }
    }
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
    // A radius of 4 takes 2 × 4 + 1 = 9 taps one pixel apart, and just one of them hits the dot:
    // 255 / 9 rounds to 28.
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
    const QImage src = noise(37, 29, 11);
    QImage out;
    for (const double radius : {1.2, 4.0, 12.0, 30.0}) {
        for (int step = 0; step < 16; ++step) {
            // Sixteen steps of π/8 make a full turn. The small extra angle on two steps of every
            // three moves them off the exact eighths, where sine and cosine take special values.
            const double angle = step * std::numbers::pi / 8 + 0.05 * (step % 3);
            ImageFilters::motionBlur(src, out, radius, angle);
            // The tap count stops growing at 25: radius 1.2 gives 5 taps, 4 gives 9, 12 gives 25,
            // and 30 would give 61 but is held at 25, so its taps lie 2.5 pixels apart.
            const int n = std::min(2 * static_cast<int>(std::ceil(radius)) + 1, 25);
            for (int y = 0; y < src.height(); ++y) {
                for (int x = 0; x < src.width(); ++x) {
                    double sum[4] = {0, 0, 0, 0};
                    for (int k = 0; k < n; ++k) {
                        // Spaces the taps evenly from -radius to +radius, both ends included. The
                        // smallest radius here still gives n = 5, so n - 1 is not zero.
                        const double t = -radius + 2.0 * radius * k / (n - 1);
                        const int sx =
                            std::clamp(x + static_cast<int>(std::lround(t * std::cos(angle))), 0,
                                       src.width() - 1);
                        // The sine is negated because image rows count downwards while a positive
                        // angle turns upwards.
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
                        // Below 1.0 accepts rounding in either direction, so the test does not fix
                        // how the filter rounds a mean.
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
    // The mask's alpha scales all four components: 0 clears the first pixel, 255 keeps the second,
    // and 128 takes red from 200 to 200 × 128 / 255, about 100.
    ImageFilters::blendWithAlphaMask(image, mask);
    EXPECT_EQ(image.pixel(0, 0), 0u);
    EXPECT_EQ(image.pixel(1, 0), qRgba(200, 100, 50, 255));
    EXPECT_NEAR(qAlpha(image.pixel(2, 0)), 128, 1);
    EXPECT_NEAR(qRed(image.pixel(2, 0)), 100, 1);
    // Acts on the already masked image, so the second pixel, which the mask left whole, is the one
    // to check: green 100 becomes 50.
    ImageFilters::multiplyAlpha(image, 0.5);
    EXPECT_NEAR(qAlpha(image.pixel(1, 0)), 128, 1);
    EXPECT_NEAR(qGreen(image.pixel(1, 0)), 50, 1);
}

TEST(ImagingFiltersTest, TintByAlphaMatchesAColourBlendedWithTheMask) {
    // Every alpha, for colours opaque and translucent.
    QImage mask(256, 1, QImage::Format_ARGB32_Premultiplied);
    for (int a = 0; a < 256; ++a) {
        mask.setPixel(a, 0, qRgba(a, a, a, a));
    }
    for (const QColor color : {QColor(0, 0, 0), QColor(200, 100, 50), QColor(30, 60, 90, 140),
                               QColor(255, 255, 255, 1)}) {
        QImage blended(mask.size(), QImage::Format_ARGB32_Premultiplied);
        blended.fill(color);
        // The colour as the premultiplied word that fill stored, so both paths start from the same
        // rounded value. It must be read before the mask is blended in, which changes the pixels.
        const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(blended.constBits())[0];
        ImageFilters::blendWithAlphaMask(blended, mask);
        QImage tinted = mask.copy();
        ImageFilters::tintByAlpha(tinted, pixel);
        EXPECT_EQ(tinted, blended) << color.name(QColor::HexArgb).toStdString();
    }
}

TEST(ImagingFiltersTest, LinearGradientAndRadialMask) {
    QImage image(101, 3, QImage::Format_ARGB32_Premultiplied);
    // The end points sit on pixel centres: pixel 0 has its centre at 0.5 and pixel 100 at 100.5,
    // so the ends are exact and pixel 50 is half-way, 127.5 rounded to 128.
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
    // Brightness 0.1 adds 25.5, so 10 becomes 36 and 250 stops at 255. Contrast 2 doubles the
    // distance from the middle: 64 drops to about 1 and 200 is cut off at 255. Saturation 0 leaves
    // pure red as a grey of 54, about 0.21 of 255.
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
    // The centre of this pixel is about 16.3 from the corner circle's centre at (12, 12), beyond
    // the radius of 12; column 20 lies on the straight part of the top edge, between 12 and 28.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(20, 0)), 255);
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 255);
    QImage square = blank(40, 40);
    ImageFilters::fillRoundedRect(square, {0, 0, 40, 40}, 0, Qt::white);
    EXPECT_EQ(qAlpha(square.pixel(0, 0)), 255);
}

}  // namespace
}  // namespace quillorbit
