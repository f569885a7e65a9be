#include "platform/capture/CameraFrameDecoder.h"
#include "platform/capture/CaptureBackendError.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <vector>

using namespace quillorbit;

namespace {

struct Yuv {
    uchar y, u, v;
};

// A packed 4:2:2 picture whose left half has one colour and right half another.
std::vector<uchar> yuyvHalves(int w, int h, Yuv left, Yuv right) {
    std::vector<uchar> data;
    for (int row = 0; row < h; ++row) {
        for (int x = 0; x < w; x += 2) {
            const Yuv c = x < w / 2 ? left : right;
            data.insert(data.end(), {c.y, c.u, c.y, c.v});
        }
    }
    return data;
}

QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

std::span<const uchar> bytesOf(const QByteArray& a) {
    return {reinterpret_cast<const uchar*>(a.constData()), static_cast<size_t>(a.size())};
}

void expectColour(const QImage& image, int x, int y, QColor expected) {
    SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
    const QColor c = image.pixelColor(x, y);
    EXPECT_NEAR(c.red(), expected.red(), 8);
    EXPECT_NEAR(c.green(), expected.green(), 8);
    EXPECT_NEAR(c.blue(), expected.blue(), 8);
}

}  // namespace

// Limited-range BT.601 values of the camera's YUYV reach the picture as their colours, scaled
// to the output size; a short buffer gives no picture.
TEST(CameraFrameDecoder, YuyvBecomesItsColoursAtTheOutputSize) {
    auto decoder = CameraFrameDecoder::create(CameraPixelFormat::Yuyv, {16, 8}, {32, 16});
    const Yuv red{81, 90, 240};
    const Yuv white{235, 128, 128};
    const std::vector<uchar> data = yuyvHalves(16, 8, red, white);
    const QImage image = decoder->decode(data);
    ASSERT_EQ(image.size(), QSize(32, 16));
    expectColour(image, 4, 8, QColor(255, 0, 0));
    expectColour(image, 28, 8, QColor(255, 255, 255));

    EXPECT_TRUE(decoder->decode(std::span(data).first(data.size() - 1)).isNull());
}

// Damaged MJPEG buffers give no picture (or a partial one) and the next good one decodes.
TEST(CameraFrameDecoder, MjpegDecodesAndSurvivesDamagedFrames) {
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(QColor(20, 40, 200));
    for (int y = 0; y < 32; ++y) {
        for (int x = 32; x < 64; ++x) {
            picture.setPixelColor(x, y, QColor(230, 200, 30));
        }
    }
    const QByteArray jpeg = jpegOf(picture);
    auto decoder = CameraFrameDecoder::create(CameraPixelFormat::Mjpeg, {64, 32}, {64, 32});

    const QByteArray garbage(300, '\x5a');
    EXPECT_TRUE(decoder->decode(bytesOf(garbage)).isNull());
    // A cut-off picture may come out partly drawn; it must not disturb the next one.
    (void)decoder->decode(bytesOf(jpeg.left(jpeg.size() / 3)));

    const QImage image = decoder->decode(bytesOf(jpeg));
    ASSERT_EQ(image.size(), QSize(64, 32));
    expectColour(image, 8, 16, QColor(20, 40, 200));
    expectColour(image, 56, 16, QColor(230, 200, 30));
}

TEST(CameraFrameDecoder, EmptySizesAreRefused) {
    EXPECT_THROW((void)CameraFrameDecoder::create(CameraPixelFormat::Yuyv, {0, 8}, {32, 16}),
                 CaptureBackendError);
    EXPECT_THROW((void)CameraFrameDecoder::create(CameraPixelFormat::Mjpeg, {16, 8}, {32, 0}),
                 CaptureBackendError);
}
