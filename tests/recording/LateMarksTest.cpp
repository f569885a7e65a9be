/*
 * Plays a paused four-second recording into the capture engine and the microphone recorder while a
 * pause or resume mark arrives late, and checks that the files still join at the marked moments.
 * playLateMarks lists marks, pictures and sound blocks with their arrival times, sorts them and
 * delivers them in turn through the fake capture's callbacks. Each mark carries its own moment, so
 * the track has to correct what it did with samples that came before the mark. Both tests expect
 * two seconds of unbroken tone.
 */
#include "recording/CaptureEngine.h"
#include "recording/CaptureFakes.h"
#include "recording/CaptureProbe.h"
#include "recording/MicrophoneRecorder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace quillorbit {
namespace {

// One millisecond in nanoseconds, the unit in which marks and samples are stamped.
constexpr qint64 kLateMarkMs = 1'000'000;
// Well away from zero, so a track that took the stamps for positions in the file would be 40 s
// off.
constexpr qint64 kLateMarkOrigin = 40'000'000'000;

// The marks of a recording reach a track late: the controller's thread was held up between
// taking a mark's moment and handing it to the track.
struct LateMarkCase {
    const char* name;
    qint64 pauseLateMs;
    qint64 resumeLateMs;
};

// With the resume 100 ms late, the blocks captured from 3.00 to 3.08 s have already come in during
// the pause and must still be kept. With the pause 150 ms late, the blocks from 1.00 to 1.13 s
// have come in as if recording and must be taken out again.
constexpr LateMarkCase kLateMarkCases[] = {
    {"the resume 100 ms late", 0, 100},
    {"the resume 300 ms late", 0, 300},
    {"the pause 150 ms late", 150, 0},
};

// A recording of four seconds, paused from 1 s to 3 s, and its stop's mark at 4 s, in the order
// things reach the track: pictures every 1/30 s as they are captured (when `pictures`), a 440 Hz
// tone in blocks of 10 ms each 20 ms after its capture, and the marks `late` after their moment.
void playLateMarks(const LateMarkCase& c, testing::FakeCapture& fake, int channels, bool pictures,
                   const std::function<void(qint64)>& pause,
                   const std::function<void(qint64)>& resume) {
    struct Arrival {
        qint64 atNs;
        std::function<void()> deliver;
    };
    std::vector<Arrival> arrivals;
    // Lateness moves only the delivery: a resume 300 ms late is called at 3.3 s but still says 3.0
    // s.
    const auto mark = [&](qint64 momentMs, qint64 lateMs, const std::function<void(qint64)>& f) {
        const qint64 moment = kLateMarkOrigin + momentMs * kLateMarkMs;
        arrivals.push_back({moment + lateMs * kLateMarkMs, [f, moment] { f(moment); }});
    };
    mark(1000, c.pauseLateMs, pause);
    mark(3000, c.resumeLateMs, resume);
    // Samples run on to 4.3 s, so some captured after this mark also reach the track and must stay
    // out of the file.
    mark(4000, 0, pause);
    if (pictures) {
        const qint64 tick = 1'000'000'000 / 30;
        for (int k = 0; k * tick < 4'300 * kLateMarkMs; ++k) {
            const qint64 t = kLateMarkOrigin + k * tick;
            arrivals.push_back({t, [&fake, t, k] {
                                    QImage image(320, 240, QImage::Format_RGB32);
                                    image.fill(qRgb(k * 4 % 256, 80, 40));
                                    fake.state->screen(ScreenFrame{image, t, 33'333'333, false});
                                }});
        }
    }
    for (qint64 ms = 0; ms < 4'300; ms += 10) {
        const qint64 t = kLateMarkOrigin + ms * kLateMarkMs;
        arrivals.push_back({t + 20 * kLateMarkMs, [&fake, t, ms, channels] {
                                std::vector<float> block(static_cast<size_t>(480 * channels));
                                for (qint64 i = 0; i < 480; ++i) {
                                    // The phase counts samples from the start of the recording, 48
                                    // per millisecond, so blocks join smoothly. The two seconds
                                    // cut out are 880 whole periods, so the tone is in phase
                                    // across the cut as well.
                                    const auto v = static_cast<float>(
                                        0.4 * std::sin(2 * M_PI * 440 * (ms * 48 + i) / 48000.0));
                                    for (int ch = 0; ch < channels; ++ch) {
                                        block[static_cast<size_t>(i * channels + ch)] = v;
                                    }
                                }
                                // The span points into a block that is gone after this call, so
                                // the receiver has to copy what it keeps.
                                fake.state->audio(AudioChunk{std::span<const float>(block), 480,
                                                             channels, 48000, t});
                            }});
    }
    // Marks were added first and the sort is stable, so a mark goes before a sample that arrives
    // at the same moment.
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const Arrival& a, const Arrival& b) { return a.atNs < b.atNs; });
    for (const Arrival& arrival : arrivals) {
        arrival.deliver();
    }
}

// Two seconds of tone without a hole of 20 ms or more, however late the marks came.
void expectTwoSecondsOfToneWithoutAHole(const QString& path) {
    const std::vector<float> sound = testing::decodeMonoAudio(path, 48000);
    EXPECT_NEAR(static_cast<double>(sound.size()) / 48000, 2.0, 0.03);
    const std::vector<double> rms = testing::rmsWindows(sound, 48000, 0.02);
    // The first and last windows are left out, as they touch the ends of the file. A sine of
    // amplitude 0.4 has an RMS of about 0.28, so 0.1 passes the tone and catches a silent window.
    for (size_t i = 1; i + 1 < rms.size(); ++i) {
        EXPECT_GT(rms[i], 0.1) << "a hole at " << static_cast<double>(i) * 0.02 << " s";
    }
}

TEST(LateMarksTest, TheScreenMovieJoinsAtTheCutAndRefusesNothing) {
    for (const LateMarkCase& c : kLateMarkCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("raw_video.mov"));
        testing::FakeCapture fake;
        CaptureEngine engine(QUrl::fromLocalFile(path), fake.sources());
        CaptureEngine::Config config;
        config.display.frame = QRect(0, 0, 320, 240);
        config.maximumFrameRate = 30;
        engine.start(config).waitForFinished();
        playLateMarks(
            c, fake, 2, true, [&](qint64 at) { engine.pause(at); },
            [&](qint64 at) { engine.resume(at); });
        const RecordedFile movie = engine.stop(kLateMarkOrigin + 4'000 * kLateMarkMs).result();
        ASSERT_EQ(movie.path, path);
        EXPECT_TRUE(movie.problems.isEmpty()) << movie.problems.join(' ').toStdString();
        const CaptureEngine::Statistics stats = engine.statistics();
        // The two seconds cut for the pause must not be counted as sound left out.
        EXPECT_EQ(stats.soundLeftOutFrames, 0);
        EXPECT_EQ(stats.failedVideoAppends, 0);
        expectTwoSecondsOfToneWithoutAHole(path);
        // The pictures run as long as the sound, one every tick but for those the writer let
        // go to keep up.
        const std::vector<double> video = testing::packetTimes(path, QStringLiteral("v"));
        ASSERT_FALSE(video.empty());
        // The last picture starts about one tick, 0.033 s, before the end, which the tolerance
        // just covers.
        EXPECT_NEAR(video.back(), 2.0, 0.04);
        for (size_t i = 1; i < video.size(); ++i) {
            EXPECT_GT(video[i], video[i - 1]) << i;
        }
    }
}

DeviceDiscovery lateMarksMicrophone(CaptureMediaType) {
    const CaptureDevice d{QStringLiteral("qo_mic"), QStringLiteral("Test microphone"), {}};
    return {{d}, d};
}

TEST(LateMarksTest, TheMicrophoneFileJoinsAtTheCut) {
    for (const LateMarkCase& c : kLateMarkCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mic_audio.m4a"));
        testing::FakeCapture fake;
        MicrophoneRecorder mic(fake.sources(), &lateMarksMicrophone);
        mic.start(QUrl::fromLocalFile(path), std::nullopt).waitForFinished();
        playLateMarks(
            c, fake, 1, false, [&](qint64 at) { mic.pause(at); },
            [&](qint64 at) { mic.resume(at); });
        const RecordedFile file = mic.stop(kLateMarkOrigin + 4'000 * kLateMarkMs).result();
        ASSERT_EQ(file.path, path);
        EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join(' ').toStdString();
        expectTwoSecondsOfToneWithoutAHole(path);
        // The stop's moment must also reach the sound source, not only the file's end.
        EXPECT_EQ(fake.state->stoppedAt, kLateMarkOrigin + 4'000 * kLateMarkMs);
    }
}

}  // namespace
}  // namespace quillorbit
