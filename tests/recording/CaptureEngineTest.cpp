#include "recording/CaptureEngine.h"
#include "recording/CaptureFakes.h"
#include "recording/CaptureProbe.h"
#include "recording/RecordingQueueBounds.h"
#include "support/EncoderGate.h"
#include "support/NonFinite.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace quillorbit {
namespace {

TEST(CaptureEngineTest, FrameRateAndWriterSettingsFollowTheRequestedMaximum) {
    const struct {
        int requested;
        int fps;
    } cases[] = {{0, 60}, {-5, 60}, {1, 1}, {30, 30}, {120, 120}, {240, 120}};
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureEngine::framesPerSecond(c.requested), c.fps) << c.requested;
        const VideoTrackOptions v = CaptureEngine::screenVideoSettings(1920, 1080, c.requested);
        EXPECT_EQ(v.frameRate, c.fps) << c.requested;
        EXPECT_EQ(v.keyFrameInterval, c.fps) << c.requested;
        EXPECT_EQ(v.codec, VideoCodec::h264);
        EXPECT_FALSE(v.allowFrameReordering);
    }
    const VideoTrackOptions narrow = CaptureEngine::screenVideoSettings(1, 9000, 60);
    EXPECT_EQ(narrow.width, 2);
    EXPECT_EQ(narrow.height, 8192);
}

TEST(CaptureEngineTest, BitRateIsClampedBetweenItsFloorAndCeiling) {
    const struct {
        int w, h, fps;
        qint64 rate;
    } cases[] = {
        {1920, 1080, 60, 25'000'000},  // 22,394,880 before the floor
        {3840, 2160, 60, 89'579'520},   {5120, 2880, 60, 140'000'000},  // above the ceiling
        {3840, 2160, 0, 89'579'520},                                    // fps 0 counts as 60
        {3840, 2160, 500, 140'000'000},                                 // 120 fps
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureEngine::screenVideoBitrate(c.w, c.h, c.fps), c.rate)
            << c.w << "x" << c.h << "@" << c.fps;
        EXPECT_EQ(CaptureEngine::screenVideoSettings(c.w, c.h, c.fps).averageBitRate, c.rate);
    }
}

TEST(CaptureEngineTest, CaptureDimensionIsRoundedAndClamped) {
    const struct {
        double in;
        int out;
    } cases[] = {{kNaN, 2}, {kInf, 2},   {-kInf, 2}, {0, 2},
                 {1, 2},    {99.5, 100}, {99.4, 99}, {9000, 8192}};
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureEngine::sanitizedCaptureDimension(c.in), c.out) << c.in;
    }
}

TEST(CaptureEngineTest, CropIsSanitisedAgainstTheDisplay) {
    const struct {
        const char* what;
        std::optional<Rect> crop;
        int dw, dh;
        std::optional<Rect> out;
    } cases[] = {
        {"absent", std::nullopt, 1440, 900, std::nullopt},
        {"zero width", Rect(10, 10, 0, 100), 1440, 900, std::nullopt},
        {"non-finite origin", Rect(kNaN, 0, 100, 100), 1440, 900, std::nullopt},
        {"non-finite height", Rect(0, 0, 100, kInf), 1440, 900, std::nullopt},
        {"negative origin, 1 high", Rect(-50, -50, 100, 1), 1440, 900, Rect(0, 0, 100, 2)},
        {"past the right edge", Rect(1400.7, 10.2, 300, 50.9), 1440, 900, Rect(1400, 10, 39, 50)},
        {"origin beyond the display", Rect(5000, 5000, 10, 10), 1440, 900, Rect(1439, 899, 1, 1)},
        {"negative size taken without sign", Rect(100, 100, -40, -30), 1440, 900,
         Rect(100, 100, 40, 30)},
        {"display wider than 8192", Rect(0, 0, 10000, 10), 9000, 900, Rect(0, 0, 8192, 10)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureEngine::sanitizedSourceRect(c.crop, c.dw, c.dh), c.out) << c.what;
    }
}

struct EngineFixture : ::testing::Test {
    QTemporaryDir dir;
    testing::FakeCapture fake;
    QUrl url() const { return QUrl::fromLocalFile(dir.filePath(QStringLiteral("raw_video.mov"))); }

    static CaptureEngine::Config config(bool audio) {
        CaptureEngine::Config c;
        c.display.displayID = 77;
        c.display.name = QStringLiteral("HDMI-1");
        c.display.frame = QRect(1920, 0, 320, 240);
        c.maximumFrameRate = 30;
        c.capturesAudio = audio;
        return c;
    }

    // Starts `engine` with sound and hands it one frame.
    void startWithOneFrame(CaptureEngine& engine) const {
        engine.start(config(true)).waitForFinished();
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        fake.state->screen(ScreenFrame{image, 1'000'000'000, 33'333'333, false});
    }
};

TEST_F(EngineFixture, StartConfiguresTheStreamsForTheDisplayAndItsCrop) {
    CaptureEngine engine(url(), fake.sources());
    CaptureEngine::Config c = config(true);
    c.captureRect = Rect(-50, -50, 100, 1);
    c.maximumFrameRate = 0;
    engine.start(c).waitForFinished();
    ASSERT_TRUE(fake.state->screenConfig);
    EXPECT_EQ(fake.state->screenConfig->sourceArea, QRect(1920, 0, 100, 2));
    EXPECT_EQ(fake.state->screenConfig->frameSize, QSize(100, 2));
    EXPECT_EQ(fake.state->screenConfig->framesPerSecond, 60);
    ASSERT_TRUE(fake.state->audioConfig);
    EXPECT_EQ(fake.state->audioConfig->sourceName, QStringLiteral("@DEFAULT_MONITOR@"));
    EXPECT_EQ(fake.state->audioConfig->sampleRate, 48000);
    EXPECT_EQ(fake.state->audioConfig->channelCount, 2);
    EXPECT_EQ(fake.state->running, 2);
    EXPECT_THROW(engine.stop().waitForFinished(), CaptureEngineError);
    EXPECT_EQ(fake.state->running, 0);
}

TEST_F(EngineFixture, StopBeforeAnyFrameFailsAndLeavesNoFile) {
    CaptureEngine engine(url(), fake.sources());
    engine.start(config(false)).waitForFinished();
    EXPECT_FALSE(fake.state->audioConfig);
    EXPECT_TRUE(QFile::exists(url().toLocalFile()));
    try {
        engine.stop().waitForFinished();
        FAIL() << "stop succeeded without frames";
    } catch (const CaptureEngineError& e) {
        EXPECT_EQ(e.errorCase(), CaptureEngineError::Case::noFramesCaptured);
        EXPECT_EQ(e.userMessage(),
                  QStringLiteral("No complete screen frames were captured. Check Screen Recording "
                                 "permission and try a slightly longer recording."));
    }
    EXPECT_FALSE(QFile::exists(url().toLocalFile()));
}

TEST_F(EngineFixture, StopWithoutStartYieldsTheURL) {
    CaptureEngine engine(url(), fake.sources());
    EXPECT_EQ(engine.stop().result().path, url().toLocalFile());
}

TEST_F(EngineFixture, AStreamThatDiedWhileRecordingReachesTheStopResult) {
    CaptureEngine engine(url(), fake.sources());
    startWithOneFrame(engine);
    fake.state->streamFailure = QStringLiteral("The connection to the X display was lost.");
    const RecordedFile movie = engine.stop().result();
    EXPECT_EQ(movie.path, url().toLocalFile()) << "the frames recorded so far are kept";
    EXPECT_EQ(movie.problems,
              (QStringList{"The screen capture ended early: The connection to the X display was "
                           "lost.",
                           "The system audio capture ended early: The connection to the X "
                           "display was lost."}));
}

// Sound the system audio stream read but never handed over (its handler was too far behind)
// counts as dropped and is reported at the stop, with its length; a picture stream leaves out
// nothing of the sound.
TEST_F(EngineFixture, SoundTheStreamLeftOutIsCountedAndReported) {
    CaptureEngine engine(url(), fake.sources());
    startWithOneFrame(engine);
    fake.state->account.behindFrames = 36'000;
    const RecordedFile movie = engine.stop().result();
    EXPECT_EQ(movie.path, url().toLocalFile());
    EXPECT_EQ(movie.problems, QStringList{"0.75 s of system audio were left out because the "
                                          "recording could not keep up."});
    EXPECT_EQ(engine.statistics().soundLeftOutFrames, 36'000);
}

TEST_F(EngineFixture, AStreamThatCannotStartFailsTheStartWithItsOwnError) {
    fake.state->failAudioWith = QStringLiteral("Connection refused");
    CaptureEngine engine(url(), fake.sources());
    try {
        engine.start(config(true)).waitForFinished();
        FAIL() << "start succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Connection refused");
    }
    EXPECT_EQ(fake.state->running, 0);  // the screen stream that did start was ended
}

TEST_F(EngineFixture, PausedTimeIsCutAndAudioBeforeTheFirstFrameIsDropped) {
    CaptureEngine engine(url(), fake.sources());
    engine.start(config(true)).waitForFinished();
    QImage image(320, 240, QImage::Format_RGB32);
    const qint64 tick = 1'000'000'000 / 30;
    const qint64 t0 = 50'000'000'000;
    std::vector<float> tone(480 * 2);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 0.5f * std::sin(static_cast<float>(i / 2) * 0.0576f);
    }
    const auto sendAudio = [&](qint64 t) {
        fake.state->audio(AudioChunk{std::span<const float>(tone), 480, 2, 48000, t});
    };
    sendAudio(t0 - 30'000'000);  // before the first frame: dropped
    qint64 audioTime = t0;
    bool paused = false;
    const auto runFor = [&](qint64 from, int frames) {
        for (int i = 0; i < frames; ++i) {
            const qint64 t = from + i * tick;
            image.fill(qRgb(i * 8 % 256, 40, 90));
            fake.state->screen(ScreenFrame{image.copy(), t, tick, false});
            if (!paused) {
                std::this_thread::sleep_for(std::chrono::nanoseconds(tick));  // a real-time writer
            }
            while (audioTime < t + tick) {
                sendAudio(audioTime);
                audioTime += 10'000'000;
            }
        }
    };
    runFor(t0, 30);
    engine.pause(t0 + 30 * tick);
    paused = true;
    runFor(t0 + 30 * tick, 60);  // two seconds while paused
    paused = false;
    engine.resume(t0 + 90 * tick);
    runFor(t0 + 90 * tick, 30);
    const RecordedFile movie = engine.stop().result();
    ASSERT_EQ(movie.path, url().toLocalFile());
    EXPECT_TRUE(movie.problems.isEmpty()) << movie.problems.join(' ').toStdString();
    const QUrl result = url();

    const CaptureEngine::Statistics stats = engine.statistics();
    EXPECT_EQ(stats.framesDelivered, 60);
    EXPECT_EQ(stats.framesAppended + stats.framesDropped, 60);
    EXPECT_EQ(stats.failedVideoAppends, 0);

    const testing::Probe probe = testing::probe(result.toLocalFile());
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 2.0, 0.1);
    const std::vector<double> video =
        testing::packetTimes(result.toLocalFile(), QStringLiteral("v"));
    ASSERT_EQ(video.size(), static_cast<size_t>(stats.framesAppended));
    EXPECT_EQ(video.front(), 0.0);
    // Each frame sits on its tick with the pause cut out: whole ticks, strictly increasing, the
    // last at most 59 ticks in (were the pause kept, the frames after the resume would sit 60
    // ticks later). A frame the writer left out on a busy machine leaves its tick empty; with
    // none left out, all 60 are there and every step is one tick, also across the pause.
    ASSERT_GE(video.size(), 3u);
    for (size_t i = 0; i < video.size(); ++i) {
        const double ticks = video[i] * 30;
        EXPECT_NEAR(ticks, std::round(ticks), 0.06) << i;
        if (i > 0) {
            EXPECT_GT(video[i], video[i - 1]) << i;
        }
    }
    EXPECT_LE(std::round(video.back() * 30), 59.0);
    const std::vector<double> audio =
        testing::packetTimes(result.toLocalFile(), QStringLiteral("a"));
    ASSERT_FALSE(audio.empty());
    for (size_t i = 1; i < audio.size(); ++i) {
        EXPECT_GT(audio[i], audio[i - 1]) << i;
    }
}

// The pause and the stop are moments of the capture clock: sound captured before either is kept
// however late the sound server hands it over, and sound captured after it is cut, whenever it
// arrives. Here the last 300 ms of sound before the pause and before the stop arrive only after
// the mark, with sound captured after it: the movie holds two seconds of tone without a hole,
// to its last picture.
TEST_F(EngineFixture, SoundCapturedBeforeAPauseOrTheStopIsKeptWheneverItArrives) {
    CaptureEngine engine(url(), fake.sources());
    engine.start(config(true)).waitForFinished();
    const qint64 tick = 1'000'000'000 / 30;
    const qint64 t0 = 40'000'000'000;
    constexpr qint64 kChunk = 480;  // 10 ms
    const auto sendSound = [&](qint64 fromMs, qint64 toMs) {
        std::vector<float> chunk(kChunk * 2);
        for (qint64 ms = fromMs; ms < toMs; ms += 10) {
            for (qint64 i = 0; i < kChunk; ++i) {
                const auto v = static_cast<float>(0.4 * std::sin((ms * 48 + i) * 0.0576));
                chunk[static_cast<size_t>(2 * i)] = v;
                chunk[static_cast<size_t>(2 * i + 1)] = v;
            }
            fake.state->audio(
                AudioChunk{std::span<const float>(chunk), kChunk, 2, 48000, t0 + ms * 1'000'000});
        }
    };
    QImage image(320, 240, QImage::Format_RGB32);
    const auto sendFrames = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            image.fill(qRgb(k * 4 % 256, 80, 40));
            fake.state->screen(ScreenFrame{image.copy(), t0 + k * tick, tick, false});
        }
    };
    sendFrames(0, 30);
    sendSound(0, 700);
    engine.pause(t0 + 30 * tick);   // at 1 s
    sendSound(700, 1500);           // the 300 ms before the pause, late, and 500 ms after it
    engine.resume(t0 + 90 * tick);  // at 3 s
    sendFrames(90, 120);
    sendSound(3000, 3700);
    engine.pause(t0 + 120 * tick);  // the stop's mark, at 4 s
    sendSound(3700, 4200);
    const RecordedFile movie = engine.stop().result();
    ASSERT_EQ(movie.path, url().toLocalFile());
    EXPECT_TRUE(movie.problems.isEmpty()) << movie.problems.join(' ').toStdString();
    EXPECT_EQ(engine.statistics().soundLeftOutFrames, 0);

    const std::vector<float> sound = testing::decodeMonoAudio(url().toLocalFile(), 48000);
    EXPECT_NEAR(static_cast<double>(sound.size()) / 48000, 2.0, 0.03);
    EXPECT_EQ(testing::silentMsWithin(sound, 48000), 0.0);
    const std::vector<double> video =
        testing::packetTimes(url().toLocalFile(), QStringLiteral("v"));
    ASSERT_FALSE(video.empty());
    EXPECT_NEAR(video.back(), 59.0 / 30, 0.002);
}

// The video encoder stalls from the first frame while the screen delivers 60 frames a second
// and the sound server 1 ms buffers (as it does with a low-latency player on the sink). The
// queue keeps a few frames within a second: the movie's first frame, which the encoder holds,
// and the rest spread evenly over the last second, the newest included; the others are left out
// and counted. The sound is encoded beside the pictures and keeps going: none of it is left out
// and the movie's sound is the tone, continuous to its end.
TEST_F(EngineFixture, AStalledVideoEncoderLeavesFramesOutEvenlyAndKeepsEverySound) {
    for (const int stalledMs : {1000, 4000}) {
        SCOPED_TRACE(stalledMs);
        QTemporaryDir folder;
        const QUrl movieUrl = QUrl::fromLocalFile(folder.filePath(QStringLiteral("raw_video.mov")));
        testing::FakeCapture capture;
        testing::EncoderGate gate(false);
        CaptureEngine engine(movieUrl, capture.sources(), gate.function());
        CaptureEngine::Config c60 = config(true);
        c60.maximumFrameRate = 60;
        engine.start(c60).waitForFinished();

        QImage image(320, 240, QImage::Format_RGB32);
        std::vector<float> tone(48 * 2);
        const qint64 t0 = 20'000'000'000;
        qint64 frame = 0;
        const auto frameTime = [&](qint64 k) { return t0 + k * 1'000'000'000 / 60; };
        for (int ms = 0; ms < stalledMs; ++ms) {
            const qint64 t = t0 + qint64{ms} * 1'000'000;
            while (frameTime(frame) <= t) {
                image.fill(qRgb(static_cast<int>(frame * 5 % 256), 60, 120));
                capture.state->screen(
                    ScreenFrame{image.copy(), frameTime(frame), 1'000'000'000 / 60, false});
                ++frame;
                if (frame == 1) {
                    ASSERT_TRUE(gate.holdsEncoder());
                }
            }
            for (int i = 0; i < 48; ++i) {
                const auto v = static_cast<float>(0.4 * std::sin((ms * 48 + i) * 0.0576));
                tone[static_cast<size_t>(2 * i)] = v;
                tone[static_cast<size_t>(2 * i + 1)] = v;
            }
            // Faster than real time, but never more than a second ahead of the sound encoder,
            // however busy the machine: what the sound queue holds is not what is tested here.
            ASSERT_TRUE(testing::waitUntil(
                [&] { return engine.statistics().audioFramesEncoded >= (ms - 1000) * 48; }));
            capture.state->audio(AudioChunk{std::span<const float>(tone), 48, 2, 48000, t});
        }
        const CaptureEngine::Statistics stalled = engine.statistics();
        const qint64 delivered = stalledMs * 60 / 1000;
        EXPECT_EQ(stalled.framesDelivered, delivered);
        EXPECT_EQ(stalled.framesAppended, RecordingQueueBounds::kVideoFrames);
        EXPECT_EQ(stalled.framesDropped, delivered - RecordingQueueBounds::kVideoFrames);
        EXPECT_EQ(stalled.audioBuffersDropped, 0);
        EXPECT_EQ(stalled.audioBuffersAppended, stalledMs);

        gate.open();
        const RecordedFile movie = engine.stop().result();
        ASSERT_EQ(movie.path, movieUrl.toLocalFile());
        EXPECT_TRUE(movie.problems.isEmpty()) << movie.problems.join(' ').toStdString();
        const std::vector<double> video =
            testing::packetTimes(movieUrl.toLocalFile(), QStringLiteral("v"));
        ASSERT_EQ(video.size(), static_cast<size_t>(RecordingQueueBounds::kVideoFrames));
        EXPECT_EQ(video.front(), 0.0);
        const double last = static_cast<double>(delivered - 1) / 60;
        EXPECT_NEAR(video.back(), last, 0.001);
        for (size_t i = 1; i < video.size(); ++i) {
            EXPECT_GT(video[i], last - 1.0) << i;
            // Seven frames over the last second: none more than twice as far apart as even.
            if (i > 1) {
                EXPECT_LT(video[i] - video[i - 1], 2.0 / 7) << i;
            }
        }
        // The whole tone, to its last AAC frame (1024 samples), without a hole.
        const std::vector<double> audio =
            testing::packetTimes(movieUrl.toLocalFile(), QStringLiteral("a"));
        ASSERT_FALSE(audio.empty());
        const double soundEnd = stalledMs / 1000.0;
        EXPECT_GT(audio.back(), soundEnd - 2048.0 / 48000);
        EXPECT_EQ(testing::silentMsWithinSound(movieUrl.toLocalFile()), 0.0);
    }
}

}  // namespace
}  // namespace quillorbit
