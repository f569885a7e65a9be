#include "platform/capture/DisplayCatalog.h"
#include "recording/CaptureEngine.h"
#include "recording/CaptureProbe.h"
#include "recording/MicrophoneRecorder.h"
#include "recording/session/CaptureTestScreen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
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
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(engine.stop().result(), url);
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
    EXPECT_NEAR(probe.duration, 3.0, 0.35);

    const std::vector<double> frames = testing::packetTimes(path, QStringLiteral("v"));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), 0.0);
    expectStrictlyIncreasing(frames, "video");
    expectStrictlyIncreasing(testing::packetTimes(path, QStringLiteral("a")), "audio");
    const CaptureEngine::Statistics stats = engine.statistics();
    std::printf("frames delivered %lld, appended %lld, dropped %lld\n",
                static_cast<long long>(stats.framesDelivered),
                static_cast<long long>(stats.framesAppended),
                static_cast<long long>(stats.framesDropped));
    EXPECT_EQ(stats.failedVideoAppends, 0);
    EXPECT_EQ(stats.failedAudioAppends, 0);
}

TEST(CaptureEngineSessionTest, PausedTimeIsNotInTheMovie) {
    ScreenRecording recording;
    CaptureEngine& engine = recording.engine;
    const QUrl& url = recording.url;
    std::this_thread::sleep_for(1s);
    engine.pause();
    std::this_thread::sleep_for(2s);
    engine.resume();
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(engine.stop().result(), url);

    const QString path = url.toLocalFile();
    const testing::Probe probe = testing::probe(path);
    EXPECT_NEAR(probe.duration, 2.0, 0.35);
    const std::vector<double> frames = testing::packetTimes(path, QStringLiteral("v"));
    expectStrictlyIncreasing(frames, "video");
    expectStrictlyIncreasing(testing::packetTimes(path, QStringLiteral("a")), "audio");
    // No gap where the pause was: consecutive frames stay close.
    double largestStep = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        largestStep = std::max(largestStep, frames[i] - frames[i - 1]);
    }
    EXPECT_LT(largestStep, 0.25);
}

// Runs only as the child of KilledRecordingLeavesAReadableMovie: records until killed.
TEST(CaptureEngineSessionTest, DISABLED_RecordUntilKilled) {
    const QString path = qEnvironmentVariable("QO_KILL_TEST_MOVIE");
    ASSERT_FALSE(path.isEmpty());
    CaptureEngine engine(QUrl::fromLocalFile(path));
    CaptureEngine::Config config = sessionConfig();
    config.capturesAudio = false;
    engine.start(config).waitForFinished();
    std::printf("recording\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(60s);
}

TEST(CaptureEngineSessionTest, KilledRecordingLeavesAReadableMovie) {
    QTemporaryDir dir;
    testing::CaptureTestScreen screen;
    screen.animate(10ms);
    const QString path = dir.filePath(QStringLiteral("raw_video.mov"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QO_KILL_TEST_MOVIE"), path);
    child.setProcessEnvironment(env);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=CaptureEngineSessionTest.DISABLED_RecordUntilKilled"),
         QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForReadyRead(30000));
    std::this_thread::sleep_for(3500ms);
    child.kill();  // SIGKILL: nothing is finished
    child.waitForFinished();

    const testing::Probe probe = testing::probe(path);
    ASSERT_TRUE(probe.ok);
    const std::vector<double> frames = testing::packetTimes(path, QStringLiteral("v"));
    ASSERT_FALSE(frames.empty());
    // All but the last fragment (about one second) survive.
    EXPECT_GE(frames.back(), 1.9);
    expectStrictlyIncreasing(frames, "video");
}

TEST(MicrophoneRecorderSessionTest, RecordsTheDefaultSourceIntoAMonoM4A) {
    QTemporaryDir dir;
    TonePlayer tone(QStringLiteral("qo_mic_sink"), dir.path(), 8);
    std::this_thread::sleep_for(200ms);
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("mic_audio.m4a")));
    MicrophoneRecorder mic;
    mic.start(url, std::nullopt).waitForFinished();
    std::this_thread::sleep_for(2s);
    const std::optional<QUrl> file = mic.stop().result();
    ASSERT_EQ(file, url);
    const testing::Probe probe = testing::probe(url.toLocalFile());
    const testing::ProbedStream* audio = probe.stream(QStringLiteral("audio"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 1);
    EXPECT_NEAR(probe.duration, 2.0, 0.25);
    EXPECT_GT(testing::audioPeakDb(url.toLocalFile()), -30.0);
}

}  // namespace
}  // namespace quillorbit
