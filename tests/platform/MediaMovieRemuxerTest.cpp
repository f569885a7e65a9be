/*
 * Checks that remuxing joins a video and a sound file by copying their streams, and that a failed
 * or cancelled run leaves no output. The fixture generates small sources with ffmpeg before each
 * test, and the tests then judge the result through ffprobe or by whether the output path exists.
 */
#include "platform/media/MediaError.h"
#include "platform/media/MovieRemuxer.h"

#include "platform/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

class MovieRemuxerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // 2 s at 25 fps gives 50 frames; with the 3 s sound below, both sources outlast the 1.5 s
        // limits, so each stream has something to cut.
        quillorbit::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=96x64:r=25:d=2", "-c:v",
                                     "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                     video()});
        quillorbit::testing::ffmpeg(
            {"-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:d=3", "-c:a", "aac", sound()});
        quillorbit::testing::ffmpeg(
            {"-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:d=1", "-c:a", "pcm_f32le", wav()});
    }
    QString video() const { return dir_.filePath("video.mov"); }
    QString sound() const { return dir_.filePath("sound.m4a"); }
    QString wav() const { return dir_.filePath("sound.wav"); }
    QString out() const { return dir_.filePath("out.mp4"); }

    QTemporaryDir dir_;
};

TEST_F(MovieRemuxerTest, CopiesBothStreamsCutToTheirLimits) {
    RemuxOptions o;
    o.videoPath = video();
    o.audioPath = sound();
    o.videoDuration = 1.5;
    o.audioDuration = 1.5;
    MovieRemuxer::remux(out(), o);
    // ffprobe fills nb_read_frames only when told to count frames by decoding them.
    const QJsonObject probe = ffprobe(out(), {"-count_frames", "-show_streams"});
    const QJsonObject v = streamOfType(probe, "video");
    EXPECT_EQ(v.value("codec_name").toString(), "h264");
    // Frame 37 starts at 1.48 s and is kept, frame 38 at 1.52 s is past the limit.
    EXPECT_EQ(v.value("nb_read_frames").toString(), "38");  // frames at 0 … 1.48 s
    const QJsonObject a = streamOfType(probe, "audio");
    EXPECT_EQ(a.value("codec_name").toString(), "aac");
    EXPECT_LE(a.value("duration").toString().toDouble(), 1.5 + 1e-3);
    // Copied AAC is cut in whole packets of 1024 samples, about 21 ms at 48 kHz, so the end may
    // fall slightly short.
    EXPECT_GE(a.value("duration").toString().toDouble(), 1.45);
}

TEST_F(MovieRemuxerTest, FailuresAndCancellationLeaveNoFile) {
    RemuxOptions o;
    o.videoPath = video();
    o.audioPath = wav();  // 32-bit float PCM does not go into MPEG-4 as it is
    try {
        MovieRemuxer::remux(out(), o);
        ADD_FAILURE() << "no error";
    } catch (const MediaError& e) {
        EXPECT_EQ(e.caseName(), "unsupportedCodec");
    }
    EXPECT_FALSE(QFile::exists(out()));

    o.audioPath = sound();
    int polls = 0;
    try {
        // The first ten polls return false and the eleventh cancels, so a remux polling less often
        // would finish and reach the failure below.
        MovieRemuxer::remux(out(), o, [&] { return ++polls > 10; });
        ADD_FAILURE() << "no error";
    } catch (const MediaError& e) {
        EXPECT_EQ(e.caseName(), "cancelled");
    }
    EXPECT_FALSE(QFile::exists(out()));

    o.audioPath = dir_.filePath("missing.m4a");
    EXPECT_THROW(MovieRemuxer::remux(out(), o), MediaError);
    EXPECT_FALSE(QFile::exists(out()));
}

}  // namespace
