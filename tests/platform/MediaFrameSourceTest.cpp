#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaInfo.h"

#include "platform/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <deque>
#include <set>
#include <vector>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// A 160x120, 30 fps movie of 90 frames whose picture shows its own frame number in binary:
// column b (20 pixels wide) is white when bit b of the number is set. Key frames every 30.
class MediaFrameSourceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        movie_ = dir_->filePath("numbered.mp4");
        ffmpeg({"-f", "lavfi", "-i",
                "nullsrc=s=160x120:r=30:d=3,format=gray,"
                "geq=lum='255*mod(floor(N/pow(2,floor(X/20))),2)'",
                "-c:v", "libx264", "-g", "30", "-bf", "2", "-pix_fmt", "yuv420p", movie_});
    }
    static void TearDownTestSuite() { delete dir_; }

    static int frameNumber(const QImage& image) {
        int n = 0;
        for (int b = 0; b < 8; ++b) {
            if (qGray(image.pixel(b * 20 + 10, 60)) > 128) {
                n |= 1 << b;
            }
        }
        return n;
    }

    static QTemporaryDir* dir_;
    static QString movie_;
};

QTemporaryDir* MediaFrameSourceTest::dir_ = nullptr;
QString MediaFrameSourceTest::movie_;

TEST_F(MediaFrameSourceTest, ReturnsTheFrameOnScreenAtATime) {
    struct Case {
        double time;
        int frame;
    };
    // Out of order on purpose: backward requests seek.
    const Case cases[] = {
        {0.0, 0},         {1.0 / 30, 1},   {0.05, 1},       {2.0, 60},
        {2.0 - 1e-3, 59}, {1.5, 45},       {0.5, 15},       {-1.0, 0},
        {10.0, 89},       {89.0 / 30, 89}, {45.0 / 30, 45}, {46.0 / 30 - 1e-4, 45},
    };
    // Reordered frames: the slice decoder of a seek keeps decoding on after it.
    for (const FrameSource::Threads threads :
         {FrameSource::Threads::automatic, FrameSource::Threads::seekSlices}) {
        auto source = FrameSource::open(movie_, threads);
        EXPECT_EQ(source->size(), QSize(160, 120));
        EXPECT_NEAR(source->duration(), 3.0, 0.05);
        for (const Case& c : cases) {
            const QImage image = source->frameAt(c.time);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(frameNumber(image), c.frame) << "time " << c.time;
        }
        for (int k = 16; k < 50; ++k) {  // a seek back, then forward across a key frame
            EXPECT_EQ(frameNumber(source->frameAt(k / 30.0)), k);
        }
    }
}

TEST_F(MediaFrameSourceTest, ReadingForwardDecodesEachFrameOnceWithoutSeeking) {
    auto source = FrameSource::open(movie_);
    for (int k = 0; k < 90; ++k) {
        ASSERT_EQ(frameNumber(source->frameAt(k / 30.0)), k);
    }
    EXPECT_EQ(source->seekCount(), 0);
    EXPECT_EQ(source->decodedFrameCount(), 90);
    // Half-rate reading skips frames by decoding, still without a seek.
    auto half = FrameSource::open(movie_);
    for (int k = 0; k < 90; k += 2) {
        ASSERT_EQ(frameNumber(half->frameAt(k / 30.0)), k);
    }
    EXPECT_EQ(half->seekCount(), 0);
    // Going back seeks.
    EXPECT_EQ(frameNumber(half->frameAt(0.5)), 15);
    EXPECT_EQ(half->seekCount(), 1);
}

// A reader that moves forward and lets go of each picture soon: the source draws into the
// pictures it was given back instead of new ones, never into one still held, and keeps no
// frame behind, so a step back seeks.
TEST_F(MediaFrameSourceTest, AForwardReaderGetsItsPicturesReusedNeverThoseItHolds) {
    auto source = FrameSource::open(movie_);
    source->keepFramesBehind(0);
    source->reuseImages(4);
    std::deque<QImage> held;
    std::set<qint64> pictures;  // QImageData serial numbers: one per allocated picture
    for (int k = 0; k < 60; ++k) {
        held.push_back(source->frameAt(k / 30.0));
        pictures.insert(held.back().cacheKey() >> 32);
        if (held.size() > 3) {
            held.pop_front();
        }
        for (size_t i = 0; i < held.size(); ++i) {
            ASSERT_EQ(frameNumber(held[i]), k + 1 - static_cast<int>(held.size() - i)) << k;
        }
    }
    // Three held, the current one and a spare: far fewer pictures than frames.
    EXPECT_LE(pictures.size(), 6U);
    EXPECT_EQ(source->seekCount(), 0);
    EXPECT_EQ(frameNumber(source->frameAt(57 / 30.0)), 57);
    EXPECT_EQ(source->seekCount(), 1);
}

TEST_F(MediaFrameSourceTest, SeeksInMoviesWithoutReorderingDecodeOnlyUpToTheFrame) {
    // Like our recordings: no reordered frames, slices, a key frame every 30 frames, and a
    // moving picture so that every frame depends on the one before.
    const QString movie = dir_->filePath("sliced.mov");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=3", "-c:v", "libx264", "-g", "30",
            "-tune", "zerolatency", "-x264-params", "slices=4", "-pix_fmt", "yuv420p", movie});
    std::vector<QImage> inOrder;
    auto reference = FrameSource::open(movie, FrameSource::Threads::slices);
    for (int k = 0; k < 90; ++k) {
        inOrder.push_back(reference->frameAt(k / 30.0));
    }
    EXPECT_EQ(reference->decodedFrameCount(), 90);

    for (const FrameSource::Threads threads :
         {FrameSource::Threads::slices, FrameSource::Threads::automatic,
          FrameSource::Threads::seekSlices}) {
        SCOPED_TRACE(static_cast<int>(threads));
        auto source = FrameSource::open(movie, threads);
        // Out of order: most of these seek.
        const int frames[] = {75, 45, 59, 30, 29, 0, 89, 61, 31};
        for (const int k : frames) {
            const qint64 decoded = source->decodedFrameCount();
            const qint64 seeks = source->seekCount();
            const QImage image = source->frameAt(k / 30.0 + 0.01);
            ASSERT_EQ(image, inOrder[static_cast<size_t>(k)]) << "frame " << k;
            if (threads != FrameSource::Threads::automatic && source->seekCount() > seeks) {
                // From the key frame to the frame asked, without the one after it.
                EXPECT_EQ(source->decodedFrameCount() - decoded, k % 30 + 1) << "frame " << k;
            }
        }
        EXPECT_GE(source->seekCount(), 5);
        // Going on forward from a seek gives the same pictures too.
        for (int k = 62; k < 70; ++k) {
            ASSERT_EQ(source->frameAt(k / 30.0), inOrder[static_cast<size_t>(k)]) << k;
        }
        // And on across the next key frames to the end, where the frame-threaded decoder takes
        // over from the seek's slice decoder, decoding each frame once.
        const qint64 seeks = source->seekCount();
        ASSERT_EQ(source->frameAt(20 / 30.0), inOrder[20]);
        const qint64 decoded = source->decodedFrameCount();
        for (int k = 21; k < 90; ++k) {
            ASSERT_EQ(source->frameAt(k / 30.0), inOrder[static_cast<size_t>(k)]) << k;
        }
        EXPECT_EQ(source->seekCount(), seeks + 1);
        if (threads != FrameSource::Threads::automatic) {
            EXPECT_EQ(source->decodedFrameCount() - decoded, 69);
        }
        // Runs read in order, each but the first starting with a seek: back, while the key
        // frame at 30 is being sent to both decoders of `seekSlices`, and forward past the key
        // frame at 60 from there.
        const int runs[][2] = {{28, 33}, {15, 50}, {28, 32}, {75, 89}};
        for (const auto& run : runs) {
            for (int k = run[0]; k <= run[1]; ++k) {
                ASSERT_EQ(source->frameAt(k / 30.0), inOrder[static_cast<size_t>(k)])
                    << "frame " << k << " of the run from " << run[0];
            }
        }
        EXPECT_EQ(source->seekCount(), seeks + 5);
    }

    // Ahead within a key frame's interval the frames decode on; ahead past a key frame a seek
    // decodes from it instead of every frame on the way.
    auto ahead = FrameSource::open(movie, FrameSource::Threads::slices);
    ASSERT_EQ(ahead->frameAt(5 / 30.0), inOrder[5]);
    qint64 decoded = ahead->decodedFrameCount();
    ASSERT_EQ(ahead->frameAt(25 / 30.0 + 0.01), inOrder[25]);
    EXPECT_EQ(ahead->decodedFrameCount() - decoded, 20);
    EXPECT_EQ(ahead->seekCount(), 0);
    decoded = ahead->decodedFrameCount();
    ASSERT_EQ(ahead->frameAt(62 / 30.0 + 0.01), inOrder[62]);
    EXPECT_EQ(ahead->seekCount(), 1);
    EXPECT_EQ(ahead->decodedFrameCount() - decoded, 3);
}

TEST_F(MediaFrameSourceTest, SeekDecoderHasAThreadForEachSliceOfAPicture) {
    // 15 slices, one per row of macroblocks: more than FFmpeg starts threads for on most
    // machines. Length-prefixed units in QuickTime, start codes in AVI.
    for (const char* name : {"rows.mov", "rows.avi"}) {
        SCOPED_TRACE(name);
        const QString movie = dir_->filePath(name);
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=2", "-c:v", "libx264", "-g", "30",
                "-bf", "0", "-x264-params", "slices=15", "-pix_fmt", "yuv420p", movie});
        auto reference = FrameSource::open(movie, FrameSource::Threads::slices);
        QImage expected;
        for (int k = 0; k <= 40; ++k) {
            expected = reference->frameAt(k / 30.0 + 0.01);
        }
        auto source = FrameSource::open(movie, FrameSource::Threads::seekSlices);
        (void)source->frameAt(0);
        EXPECT_EQ(source->seekThreadCount(), 0);
        ASSERT_EQ(source->frameAt(40 / 30.0 + 0.01), expected);
        EXPECT_EQ(source->seekCount(), 1);
        EXPECT_GE(source->seekThreadCount(), 15);
    }
}

TEST_F(MediaFrameSourceTest, RotatedStreamIsTurnedUpright) {
    const QString rotated = dir_->filePath("rotated.mov");
    // The tag makes a display matrix of 90 degrees counterclockwise; the ffmpeg tool shows
    // such a stream turned a quarter counterclockwise, with the left column at the bottom.
    ffmpeg({"-i", movie_, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated});
    const MediaInfo info = MediaInfo::probe(rotated);
    ASSERT_EQ(info.rotation, 270);
    EXPECT_EQ(info.displaySize(), QSize(120, 160));
    auto source = FrameSource::open(rotated);
    EXPECT_EQ(source->size(), QSize(120, 160));
    const QImage image = source->frameAt(1.0 / 30);  // frame 1: only column 0 (left) is white
    ASSERT_EQ(image.size(), QSize(120, 160));
    EXPECT_LT(qGray(image.pixel(60, 10)), 128);
    EXPECT_GT(qGray(image.pixel(60, 150)), 128);
    EXPECT_LT(qGray(image.pixel(10, 80)), 128);
    EXPECT_LT(qGray(image.pixel(110, 80)), 128);
}

TEST_F(MediaFrameSourceTest, MediaInfoReadsTracks) {
    const MediaInfo video = MediaInfo::probe(movie_);
    EXPECT_TRUE(video.hasVideo);
    EXPECT_FALSE(video.hasAudio);
    EXPECT_EQ(video.videoSize, QSize(160, 120));
    EXPECT_NEAR(video.frameRate, 30.0, 1e-6);
    EXPECT_NEAR(video.duration, 3.0, 0.05);
    EXPECT_EQ(video.rotation, 0);

    const QString tone = dir_->filePath("tone.m4a");
    ffmpeg({"-f", "lavfi", "-i", "sine=f=440:r=44100:d=1.5", "-ac", "2", "-c:a", "aac", tone});
    const MediaInfo audio = MediaInfo::probe(tone);
    EXPECT_FALSE(audio.hasVideo);
    EXPECT_TRUE(audio.hasAudio);
    EXPECT_EQ(audio.audioSampleRate, 44100);
    EXPECT_EQ(audio.audioChannelCount, 2);
    EXPECT_NEAR(audio.duration, 1.5, 0.05);

    EXPECT_THROW((void)FrameSource::open(tone), MediaError);
}

// Inputs are opened with the file protocol and known containers only: a playlist that FFmpeg
// itself would follow to another file is refused, and so is a path naming another protocol.
TEST_F(MediaFrameSourceTest, PlaylistsAndOtherProtocolsAreRefused) {
    const QString playlist = dir_->filePath("list.m3u8");
    ffmpeg({"-i", movie_, "-c", "copy", "-f", "hls", "-hls_time", "1", playlist});
    ASSERT_FALSE(streamOfType(ffprobe(playlist), "video").isEmpty());  // a valid playlist

    const QStringList refused = {playlist, "concat:" + movie_ + "|" + movie_,
                                 dir_->filePath("missing.mov")};
    for (const QString& path : refused) {
        try {
            MediaInfo::probe(path);
            ADD_FAILURE() << path.toStdString() << " was opened";
        } catch (const MediaError& e) {
            EXPECT_EQ(e.caseName(), "openFailed") << path.toStdString();
        }
    }
}

}  // namespace
