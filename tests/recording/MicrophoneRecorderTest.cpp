#include "recording/CaptureFakes.h"
#include "recording/CaptureProbe.h"
#include "recording/MicrophoneRecorder.h"
#include "recording/WebcamCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace quillorbit {
namespace {

DeviceDiscovery noDevices(CaptureMediaType) {
    return {};
}

DeviceDiscovery oneDevice(CaptureMediaType) {
    const CaptureDevice d{QStringLiteral("qo_mic"), QStringLiteral("Test microphone"),
                          QStringLiteral("/dev/video9")};
    return {{d}, d};
}

struct RecorderFixture : ::testing::Test {
    QTemporaryDir dir;
    testing::FakeCapture fake;
    QUrl url(const char* name) const {
        return QUrl::fromLocalFile(dir.filePath(QString::fromUtf8(name)));
    }

    // Sends `seconds` of a 440 Hz tone in 10 ms blocks from `startNs`.
    void sendTone(qint64 startNs, double seconds) {
        std::vector<float> block(480);
        const int blocks = static_cast<int>(std::lround(seconds * 100));
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < 480; ++i) {
                block[i] = 0.4f * std::sin(2 * 3.14159265f * 440 * static_cast<float>(b * 480 + i) /
                                           48000);
            }
            fake.state->audio(AudioChunk{std::span<const float>(block), 480, 1, 48000,
                                         startNs + b * 10'000'000LL});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a real-time writer
        }
    }
};

TEST_F(RecorderFixture, NoDefaultDeviceFailsWithTheRecordersOwnError) {
    MicrophoneRecorder mic(fake.sources(), &noDevices);
    try {
        mic.start(url("mic_audio.m4a"), std::nullopt).waitForFinished();
        FAIL() << "started without a microphone";
    } catch (const MicrophoneRecorderError& e) {
        EXPECT_EQ(e.errorCase(), MicrophoneRecorderError::Case::deviceUnavailable);
        EXPECT_EQ(e.userMessage(), QStringLiteral("No microphone device is available."));
    }
    WebcamCapture webcam(fake.sources(), &noDevices);
    try {
        webcam.start(url("webcam.mov"), std::nullopt).waitForFinished();
        FAIL() << "started without a camera";
    } catch (const WebcamError& e) {
        EXPECT_EQ(e.errorCase(), WebcamError::Case::deviceUnavailable);
        EXPECT_EQ(e.userMessage(), QStringLiteral("deviceUnavailable"));
    }
    EXPECT_EQ(fake.state->running, 0);
}

TEST_F(RecorderFixture, StopBeforeTheFirstSampleLeavesNoFileAndReplacesAnOldOne) {
    QFile old(url("mic_audio.m4a").toLocalFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
    old.close();
    MicrophoneRecorder mic(fake.sources(), &oneDevice);
    mic.pause();  // before start: nothing happens
    mic.start(url("mic_audio.m4a"), std::nullopt).waitForFinished();
    ASSERT_TRUE(fake.state->audioConfig);
    EXPECT_EQ(fake.state->audioConfig->sourceName, QStringLiteral("qo_mic"));
    EXPECT_EQ(fake.state->audioConfig->channelCount, 1);
    EXPECT_EQ(mic.stop().result().path, std::nullopt);
    EXPECT_FALSE(QFile::exists(url("mic_audio.m4a").toLocalFile()));
    EXPECT_EQ(fake.state->running, 0);
}

TEST_F(RecorderFixture, StartingAgainCancelsTheRunningRecordingAndItsFile) {
    MicrophoneRecorder mic(fake.sources(), &oneDevice);
    mic.start(url("first.m4a"), std::nullopt).waitForFinished();
    sendTone(1'000'000'000, 0.5);
    mic.start(url("second.m4a"), std::nullopt).waitForFinished();
    EXPECT_FALSE(QFile::exists(url("first.m4a").toLocalFile()));
    EXPECT_EQ(fake.state->running, 1);
    sendTone(3'000'000'000, 0.5);
    EXPECT_EQ(mic.stop().result().path, url("second.m4a").toLocalFile());
}

TEST_F(RecorderFixture, AStreamThatDiedWhileRecordingReachesTheStopResult) {
    MicrophoneRecorder mic(fake.sources(), &oneDevice);
    mic.start(url("mic_audio.m4a"), std::nullopt).waitForFinished();
    sendTone(1'000'000'000, 0.5);
    fake.state->streamFailure = QStringLiteral("The source was removed.");
    const RecordedFile file = mic.stop().result();
    EXPECT_EQ(file.path, url("mic_audio.m4a").toLocalFile()) << "what was recorded is kept";
    EXPECT_EQ(file.problems,
              QStringList{"Microphone: The recording stream ended early: The source was removed."});
}

TEST_F(RecorderFixture, MicrophoneFileIsMonoAacWithThePauseCutOut) {
    MicrophoneRecorder mic(fake.sources(), &oneDevice);
    mic.start(url("mic_audio.m4a"), std::nullopt).waitForFinished();
    sendTone(10'000'000'000, 1.0);
    mic.pause();
    sendTone(11'000'000'000, 2.0);
    mic.resume();
    sendTone(20'000'000'000, 1.0);
    const RecordedFile recorded = mic.stop().result();
    ASSERT_EQ(recorded.path, url("mic_audio.m4a").toLocalFile());
    EXPECT_TRUE(recorded.problems.isEmpty());
    const std::optional<QUrl> file = url("mic_audio.m4a");
    const testing::Probe probe = testing::probe(file->toLocalFile());
    const testing::ProbedStream* audio = probe.stream(QStringLiteral("audio"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(probe.stream(QStringLiteral("video")), nullptr);
    EXPECT_NEAR(probe.duration, 2.0, 0.05);
}

TEST_F(RecorderFixture, WebcamMovieIsH264At1280x720WithThePauseCutOut) {
    WebcamCapture webcam(fake.sources(), &oneDevice);
    webcam.start(url("webcam.mov"), std::nullopt).waitForFinished();
    ASSERT_TRUE(fake.state->cameraConfig);
    EXPECT_EQ(fake.state->cameraConfig->nodePath, QStringLiteral("/dev/video9"));
    QImage image(1280, 720, QImage::Format_RGB32);
    const qint64 tick = 1'000'000'000 / 30;
    for (int i = 0; i < 90; ++i) {
        if (i == 30) {
            webcam.pause();
        }
        if (i == 60) {
            webcam.resume();
        }
        image.fill(qRgb(i * 2, 100, 200 - i));
        fake.state->camera(CameraFrame{image.copy(), 5'000'000'000 + i * tick, tick});
        if (i < 30 || i >= 60) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(tick));  // a real-time writer
        }
    }
    ASSERT_EQ(webcam.stop().result().path, url("webcam.mov").toLocalFile());
    const std::optional<QUrl> file = url("webcam.mov");
    const testing::Probe probe = testing::probe(file->toLocalFile());
    const testing::ProbedStream* video = probe.stream(QStringLiteral("video"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codecName, QStringLiteral("h264"));
    EXPECT_EQ(video->profile, QStringLiteral("High"));
    EXPECT_EQ(video->width, 1280);
    EXPECT_EQ(video->height, 720);
    const std::vector<double> times =
        testing::packetTimes(file->toLocalFile(), QStringLiteral("v"));
    ASSERT_EQ(times.size(), 60u);
    EXPECT_EQ(times.front(), 0.0);
    EXPECT_NEAR(times.back(), 59.0 / 30, 0.002);
}

}  // namespace
}  // namespace quillorbit
