#include "recording/RecordingQueueBounds.h"

#include "support/EncoderGate.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace quillorbit {
namespace {

qint64 yuvPictureBytes(const VideoTrackOptions& video) {
    return qint64{video.width & ~1} * (video.height & ~1) * 3 / 2;
}

MovieWriterOptions optionsBoundedForRecording(int width, int height) {
    MovieWriterOptions options;
    options.video = VideoTrackOptions{};
    options.video->width = width;
    options.video->height = height;
    options.realTime = true;
    RecordingQueueBounds::apply(options);
    return options;
}

// Every size waits a few frames; what the writer may keep of them in pictures stays within the
// bound down to two frames.
TEST(RecordingQueueBoundsTest, FramesWaitingAndThePicturesKeptBySize) {
    const struct {
        int width;
        int height;
        int frames;
    } cases[] = {
        {1280, 720, 8},  {1920, 1080, 8}, {2560, 1440, 8}, {3440, 1440, 8},
        {3840, 2160, 4}, {4096, 2304, 3}, {5120, 2880, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const MovieWriterOptions options = optionsBoundedForRecording(c.width, c.height);
        EXPECT_EQ(options.videoQueueCapacity, c.frames);
        EXPECT_LE((options.videoQueueCapacity + MovieWriter::kVideoPicturesBeyondQueue) *
                      yuvPictureBytes(*options.video),
                  RecordingQueueBounds::kVideoBytes);
    }
}

// What the writer of a 3840x2160 screen keeps alive in pictures, measured, with its encoder held
// up until the queue is full and then taking a frame now and then while new ones come, stays
// within the bound.
TEST(RecordingQueueBoundsTest, TheWriterKeepsItsPicturesWithinTheBound) {
    QTemporaryDir dir;
    const MovieWriterOptions options = optionsBoundedForRecording(3840, 2160);
    const int queued = options.videoQueueCapacity;
    quillorbit::testing::EncoderGate gate(false);
    const std::unique_ptr<MovieWriter> writer =
        MovieWriter::create(dir.filePath(QStringLiteral("uhd.mov")), options, gate.function());
    QImage image(3840, 2160, QImage::Format_RGB32);
    const auto append = [&](int k) {
        image = QImage(3840, 2160, QImage::Format_RGB32);  // a new image: no repeat of the last
        image.fill(qRgb(k * 40 % 256, 90, 160));
        return writer->appendVideoFrame(image, MediaTime{k, 30});
    };
    for (int k = 0; k < queued; ++k) {
        ASSERT_EQ(append(k), MovieWriter::AppendResult::Accepted);
    }
    ASSERT_TRUE(gate.holdsEncoder());
    ASSERT_TRUE(
        quillorbit::testing::waitUntil([&] { return writer->peakVideoPictures() == queued; }));
    qint64 taken = 0;
    for (int k = queued; k < queued + 6; ++k) {
        gate.step();  // the encoder takes the oldest while a new frame comes
        ++taken;
        EXPECT_EQ(append(k), MovieWriter::AppendResult::Accepted);
        ASSERT_TRUE(
            quillorbit::testing::waitUntil([&] { return writer->encodedVideoFrames() == taken; }));
    }
    gate.open();
    writer->finish();
    EXPECT_LE(writer->peakVideoPictures(), queued + MovieWriter::kVideoPicturesBeyondQueue);
    EXPECT_LE(writer->peakVideoPictures() * yuvPictureBytes(*options.video),
              RecordingQueueBounds::kVideoBytes);
}

}  // namespace
}  // namespace quillorbit
