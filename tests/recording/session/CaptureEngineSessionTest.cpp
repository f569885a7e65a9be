#include "platform/capture/DisplayCatalog.h"
#include "recording/CaptureEngine.h"
#include "recording/CaptureProbe.h"
#include "recording/MicrophoneRecorder.h"
#include "recording/session/CaptureTestScreen.h"

#include "support/EncoderGate.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace quillorbit {
namespace {

using namespace std::chrono_literals;

// A tone into a sink for as long as the returned process lives.
class TonePlayer {
  public:
    TonePlayer(const QString& sink, const QString& folder, int seconds) {
        const QString file = folder + QStringLiteral("/tone-") + sink + QStringLiteral(".wav");
        QProcess::execute(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=660:duration=%1").arg(seconds), file});
        process_.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink,
                                                  QStringLiteral("--latency-msec=20"), file});
        process_.waitForStarted();
    }
    ~TonePlayer() {
        process_.kill();
        process_.waitForFinished();
    }

  private:
    QProcess process_;
};

using testing::waitUntil;

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

CaptureEngine::Config sessionConfig() {
    CaptureEngine::Config config;
    config.display = DisplayCatalog::displays().first();
    config.maximumFrameRate = 30;
    config.capturesAudio = true;
    return config;
}

// A screen that changes every 10 ms and a tone on the speakers, recorded by a started engine
// into a temporary "raw_video.mov".
struct ScreenRecording {
    QTemporaryDir dir;
    testing::CaptureTestScreen screen;
    TonePlayer tone{QStringLiteral("qo_sink"), dir.path(), 8};
    QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("raw_video.mov")));
    CaptureEngine engine{url};

    ScreenRecording() {
        screen.animate(10ms);
        std::this_thread::sleep_for(200ms);
        engine.start(sessionConfig()).waitForFinished();
    }
};

void expectStrictlyIncreasing(const std::vector<double>& times, const char* what) {
    for (size_t i = 1; i < times.size(); ++i) {
        ASSERT_GT(times[i], times[i - 1]) << what << " packet " << i;
    }
}

TEST(CaptureEngineSessionTest, RecordsAChangingScreenWithSystemAudio) {
    ScreenRecording recording;
    CaptureEngine& engine = recording.engine;
    const QUrl& url = recording.url;
    // Three seconds of frames and some system audio, however long the machine takes for them.
    ASSERT_TRUE(waitUntil([&] {
        const CaptureEngine::Statistics s = engine.statistics();
        return s.framesDelivered >= 90 && s.audioBuffersAppended >= 100;
    }));
    const RecordedFile movie = engine.stop().result();
    ASSERT_EQ(movie.path, url.toLocalFile());
    EXPECT_TRUE(movie.problems.isEmpty()) << movie.problems.join(' ').toStdString();
    recording.screen.stopAnimation();

    const QString path = url.toLocalFile();
    const testing::Probe probe = testing::probe(path);
    ASSERT_TRUE(probe.ok);
    const testing::ProbedStream* video = probe.stream(QStringLiteral("video"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codecName, QStringLiteral("h264"));
    EXPECT_EQ(video->profile, QStringLiteral("High"));
    EXPECT_EQ(video->width, 1920);
    EXPECT_EQ(video->height, 1080);
    const testing::ProbedStream* audio = probe.stream(QStringLiteral("audio"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_GT(testing::audioPeakDb(path), -30.0);

    // The movie holds exactly the frames the writer accepted, at least one tick apart (a tick
    // the stream missed leaves a gap, never a shorter movie).
    const CaptureEngine::Statistics stats = engine.statistics();
    const std::vector<double> frames = testing::packetTimes(path, QStringLiteral("v"));
    ASSERT_EQ(static_cast<qint64>(frames.size()), stats.framesAppended);
    EXPECT_EQ(frames.front(), 0.0);
    expectStrictlyIncreasing(frames, "video");
    EXPECT_GE(frames.back(), (stats.framesAppended - 1) / 30.0 - 0.01);
    EXPECT_GE(probe.duration, frames.back());
    expectStrictlyIncreasing(testing::packetTimes(path, QStringLiteral("a")), "audio");
    std::printf("frames delivered %lld, appended %lld, dropped %lld\n",
                static_cast<long long>(stats.framesDelivered),
                static_cast<long long>(stats.framesAppended),
                static_cast<long long>(stats.framesDropped));
    EXPECT_EQ(stats.failedVideoAppends, 0);
    EXPECT_EQ(stats.failedAudioAppends, 0);
}

// The speakers the recording started on go away mid-way (their sink unloaded) while a tone plays
// on the microphone: the sound server may not move the system-sound stream to the microphone, so
// the movie's system sound holds only the silence of the speakers that went, and the stop says
// where the system sound ended.
TEST(CaptureEngineSessionTest, SystemSoundThatLosesItsOutputEndsThereAndIsSaid) {
    const auto pactl = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        process.waitForFinished(30'000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=qo_gone_speakers"),
                                  QStringLiteral("rate=48000"), QStringLiteral("channels=2")});
    ASSERT_FALSE(module.isEmpty());
    struct Restore {
        std::function<void()> run;
        ~Restore() { run(); }
    } restore{[&] {
        pactl({QStringLiteral("set-default-sink"), QStringLiteral("qo_sink")});
        pactl({QStringLiteral("unload-module"), module});
    }};
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("qo_gone_speakers")});

    QTemporaryDir dir;
    testing::CaptureTestScreen screen;
    TonePlayer microphoneTone{QStringLiteral("qo_mic_sink"), dir.path(), 10};
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("raw_video.mov")));
    CaptureEngine engine{url};
    screen.animate(10ms);
    engine.start(sessionConfig()).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return engine.statistics().framesDelivered >= 30; }));
    pactl({QStringLiteral("unload-module"), module});
    const qint64 framesAtUnload = engine.statistics().framesDelivered;
    ASSERT_TRUE(
        waitUntil([&] { return engine.statistics().framesDelivered >= framesAtUnload + 30; }));
    const RecordedFile movie = engine.stop().result();
    screen.stopAnimation();

    ASSERT_EQ(movie.path, url.toLocalFile());
    ASSERT_EQ(movie.problems.size(), 1) << movie.problems.join(' ').toStdString();
    EXPECT_TRUE(movie.problems.first().startsWith(
        QStringLiteral("The system audio capture ended early, at 0:")))
        << movie.problems.first().toStdString();
    EXPECT_TRUE(movie.problems.first().contains(QStringLiteral("its device went away")))
        << movie.problems.first().toStdString();
    // Were the stream moved to the default source, the microphone's tone would be in it.
    EXPECT_LT(testing::audioPeakDb(url.toLocalFile()), -60.0);
}

TEST(CaptureEngineSessionTest, PausedTimeIsNotInTheMovie) {
    ScreenRecording recording;
    CaptureEngine& engine = recording.engine;
    const QUrl& url = recording.url;
    // Each stretch lasts one second of the clock and until 30 frames came, so the time the
    // recording ran is measured rather than assumed.
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(waitUntil([&] { return engine.statistics().framesDelivered >= 30; }));
    engine.pause();
    const double firstStretch = secondsSince(started);
    const auto paused = std::chrono::steady_clock::now();
    // Frames captured before the pause may still be on their way when it is given (the screen's
    // stream can be a few ticks behind on a busy machine); once the first frame captured after it
    // has come, the frames come in order, and none of the two seconds' of ticks that follow is
    // recorded.
    ASSERT_TRUE(waitUntil([&] { return engine.statistics().framesPaused >= 1; }));
    const qint64 deliveredAtPause = engine.statistics().framesDelivered;
    ASSERT_TRUE(waitUntil([&] { return engine.statistics().framesPaused >= 61; }));
    EXPECT_EQ(engine.statistics().framesDelivered, deliveredAtPause)
        << "no frame is recorded while paused";
    const double pause = secondsSince(paused);
    engine.resume();
    const auto resumed = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(
        waitUntil([&] { return engine.statistics().framesDelivered >= deliveredAtPause + 30; }));
    const double secondStretch = secondsSince(resumed);
    ASSERT_EQ(engine.stop().result().path, url.toLocalFile());
    const double wholeRun = secondsSince(started);

    // The movie lasts as long as the two stretches (frames may still come while the stop
    // runs), never as long as the pause between them.
    const QString path = url.toLocalFile();
    const std::vector<double> frames = testing::packetTimes(path, QStringLiteral("v"));
    ASSERT_FALSE(frames.empty());
    const CaptureEngine::Statistics stats = engine.statistics();
    EXPECT_EQ(static_cast<qint64>(frames.size()), stats.framesAppended);
    // Frames the full writer queue dropped at the end shorten the movie by their ticks.
    EXPECT_GE(frames.back(), firstStretch + secondStretch - 0.35 - stats.framesDropped / 30.0);
    EXPECT_LE(frames.back(), wholeRun - pause + 0.1);
    expectStrictlyIncreasing(frames, "video");
    expectStrictlyIncreasing(testing::packetTimes(path, QStringLiteral("a")), "audio");
    // No gap where the pause was (a missed tick or a dropped frame leaves a short one).
    double largestStep = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        largestStep = std::max(largestStep, frames[i] - frames[i - 1]);
    }
    EXPECT_LT(largestStep, pause - 0.5);
}

// Runs only as the child of KilledRecordingLeavesAReadableMovie: records until killed, telling
// the movie time of the last frame the writer accepted as it goes. With QO_KILL_TEST_STALL set,
// the encoder stalls for good after it took its first 15 frames ("stalled" is told).
TEST(CaptureEngineSessionTest, DISABLED_RecordUntilKilled) {
    const QString path = qEnvironmentVariable("QO_KILL_TEST_MOVIE");
    ASSERT_FALSE(path.isEmpty());
    const bool stalls = qEnvironmentVariableIsSet("QO_KILL_TEST_STALL");
    testing::EncoderGate gate(true);
    if (stalls) {
        gate.closeAfter(15);
    }
    CaptureEngine engine(QUrl::fromLocalFile(path), CaptureSources::system(), gate.function());
    CaptureEngine::Config config = sessionConfig();
    config.capturesAudio = false;
    engine.start(config).waitForFinished();
    bool stalled = false;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        if (stalls && !stalled && gate.holds()) {
            stalled = true;
            std::printf("stalled\n");
        }
        std::printf("appended %lld\n",
                    static_cast<long long>(engine.statistics().lastFrameAppendedNs));
        std::fflush(stdout);
        std::this_thread::sleep_for(10ms);
    }
}

// The engine's last report before the kill, in seconds of movie time; -1 before any.
double lastAppendedSeconds(const QByteArray& output) {
    double last = -1;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("appended ")) {
            last = line.mid(9).toLongLong() / 1e9;
        }
    }
    return last;
}

// However busy the machine, the frames accepted wait less than a second for the encoder (those
// it cannot take are left out) and what was encoded is written out every quarter of a second,
// whatever the encoder does: a kill loses at most about the last one and a half seconds of what
// the engine had accepted. An encoder that stalls for good leaves in the movie every frame it
// encoded but the last (whose length the next one would give), though no key frame came to cut a
// fragment.
TEST(CaptureEngineSessionTest, KilledRecordingLeavesAReadableMovie) {
    const struct {
        const char* what;
        bool stalls;
    } cases[] = {{"an encoder that keeps up", false}, {"an encoder that stalls", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        testing::CaptureTestScreen screen;
        screen.animate(10ms);
        const QString path = dir.filePath(QStringLiteral("raw_video.mov"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QO_KILL_TEST_MOVIE"), path);
        if (c.stalls) {
            env.insert(QStringLiteral("QO_KILL_TEST_STALL"), QStringLiteral("1"));
        }
        child.setProcessEnvironment(env);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=CaptureEngineSessionTest.DISABLED_RecordUntilKilled"),
             QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForStarted());
        // Three seconds of frames accepted, however long the machine takes for them; with a
        // stalled encoder, the frames it encoded before the stall on disk.
        QByteArray output;
        const auto read = [&] {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        };
        constexpr size_t kEncodedBeforeTheStall = 15;
        if (c.stalls) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    read();
                    return output.contains("stalled\n");
                },
                60s));
            EXPECT_TRUE(waitUntil([&] {
                return testing::packetTimes(path, QStringLiteral("v")).size() >=
                       kEncodedBeforeTheStall - 1;
            }));
        } else {
            ASSERT_TRUE(waitUntil(
                [&] {
                    read();
                    return lastAppendedSeconds(output) >= 3.0;
                },
                60s));
        }
        child.kill();  // SIGKILL: nothing is finished
        child.waitForFinished();
        output += child.readAllStandardOutput();
        // Reported before the kill: the engine had accepted at least this much.
        const double appended = lastAppendedSeconds(output);

        const testing::Probe probe = testing::probe(path);
        ASSERT_TRUE(probe.ok);
        const std::vector<double> frames = testing::packetTimes(path, QStringLiteral("v"));
        ASSERT_FALSE(frames.empty());
        std::printf("accepted until %.3f s, movie until %.3f s (%zu frames)\n", appended,
                    frames.back(), frames.size());
        if (c.stalls) {
            EXPECT_EQ(frames.size(), kEncodedBeforeTheStall - 1);
        } else {
            // All but the frames waiting for the encoder (less than a second), the one being
            // encoded, the last one encoded and the quarter of a second not yet written survive.
            EXPECT_GE(frames.back(), appended - 2.0);
        }
        expectStrictlyIncreasing(frames, "video");
    }
}

TEST(MicrophoneRecorderSessionTest, RecordsTheDefaultSourceIntoAMonoM4A) {
    QTemporaryDir dir;
    TonePlayer tone(QStringLiteral("qo_mic_sink"), dir.path(), 8);
    std::this_thread::sleep_for(200ms);
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("mic_audio.m4a")));
    MicrophoneRecorder mic;
    const auto starting = std::chrono::steady_clock::now();
    mic.start(url, std::nullopt).waitForFinished();
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    // The stream runs from within start() to within stop(): at least from start returning to
    // stop being called, at most from start being called to stop returning.
    const double atLeast = secondsSince(started);
    const RecordedFile file = mic.stop().result();
    const double atMost = secondsSince(starting);
    ASSERT_EQ(file.path, url.toLocalFile());
    EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join(' ').toStdString();
    const testing::Probe probe = testing::probe(url.toLocalFile());
    const testing::ProbedStream* audio = probe.stream(QStringLiteral("audio"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 1);
    // Sound still on its way when the stream ends is not in the file: never longer than the
    // stream ran (and an AAC frame), and most of it there.
    EXPECT_LE(probe.duration, atMost + 0.1);
    EXPECT_GE(probe.duration, atLeast - 0.5);
    EXPECT_GT(testing::audioPeakDb(url.toLocalFile()), -30.0);
}

}  // namespace
}  // namespace quillorbit
