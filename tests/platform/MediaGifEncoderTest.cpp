/*
 * Encodes small GIFs with GifEncoder and reads them back through ffprobe, the raw bytes and
 * decoded pixels, so timing, looping and colour are checked from the file itself. Without finish()
 * the file exists only as long as its encoder does.
 */
#include "platform/media/GifEncoder.h"
#include "platform/media/MediaError.h"

#include "platform/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

TEST(MediaGifEncoderTest, WritesLoopingFramesWithTheirOwnColoursAndDelays) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.gif");
    auto gif = GifEncoder::create(path, 64, 48);
    // Frames alternate between red and blue: each needs its own palette to stay exact. The
    // delays 7, 7, 6 (15 frames a second, in hundredths) add up to 2 s; the last frame has a
    // delay of its own, 9.
    for (int k = 0; k < 30; ++k) {
        QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
        frame.fill(k % 2 == 0 ? QColor(220, 30, 30) : QColor(20, 40, 230));
        gif->addFrame(frame, k == 29 ? 9 : (k % 3 == 2 ? 6 : 7));
    }
    gif->finish();
    EXPECT_EQ(gif->frameCount(), 30);
    const QJsonObject probe =
        ffprobe(path, {"-show_streams", "-show_format", "-show_packets", "-count_frames"});
    const QJsonObject video = streamOfType(probe, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "gif");
    EXPECT_EQ(video.value("nb_read_frames").toString().toInt(), 30);
    // Ten rounds of 7 + 7 + 6 make 200 hundredths; the last frame has 9 in place of 6, hence 203,
    // or 2.03 s.
    EXPECT_NEAR(probe.value("format").toObject().value("duration").toString().toDouble(), 2.03,
                0.005);
    const QJsonArray packets = probe.value("packets").toArray();
    ASSERT_EQ(packets.size(), 30);
    for (int k : {0, 1, 2, 28, 29}) {
        EXPECT_EQ(packets.at(k).toObject().value("duration").toInt(),
                  k == 29 ? 9 : (k % 3 == 2 ? 6 : 7))
            << k;
    }
    // Loop count 0 is the NETSCAPE2.0 block with 0 repetitions.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const qsizetype app = bytes.indexOf("NETSCAPE2.0");
    ASSERT_GE(app, 0);
    // The 11 characters of the name are followed by a block size and a block id, so the 16-bit
    // repeat count lies at app + 13 and app + 14.
    EXPECT_EQ(bytes.at(app + 13), 0);
    EXPECT_EQ(bytes.at(app + 14), 0);
    const QByteArray rgb = decodeVideoRgb(path);
    ASSERT_EQ(rgb.size(), 30 * 64 * 48 * 3);
    for (int k : {0, 1, 29}) {
        // Three bytes a pixel without row padding put frame k at k * 9216. Its first pixel is
        // enough, since the whole frame has one colour.
        const auto* px = reinterpret_cast<const uchar*>(rgb.constData()) + k * 64 * 48 * 3;
        const int r = px[0], b = px[2];
        // Comparing with the parity checks both ways: a frame must show its own colour and must
        // not pass for the other.
        EXPECT_EQ(k % 2 == 0, r > 180 && b < 60) << k;
        EXPECT_EQ(k % 2 == 1, b > 180 && r < 60) << k;
    }
}

TEST(MediaGifEncoderTest, UnfinishedOrInvalidLeavesNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("b.gif");
    {
        auto gif = GifEncoder::create(path, 32, 32);
        gif->addFrame(QImage(16, 16, QImage::Format_RGB32), 10);  // scaled to the size
        // A delay of 0 throws, yet the encoder lives on, so its file must still be there on the
        // next line.
        EXPECT_THROW(gif->addFrame(QImage(32, 32, QImage::Format_RGB32), 0), MediaError);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_THROW((void)GifEncoder::create(path, 1, 32), MediaError);
}

}  // namespace
