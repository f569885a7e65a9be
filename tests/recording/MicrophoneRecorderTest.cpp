#include "recording/CaptureFakes.h"
#include "recording/CaptureProbe.h"
#include "recording/MicrophoneRecorder.h"
#include "recording/RecordingQueueBounds.h"
#include "recording/SideTrackRecorder.h"
#include "recording/WebcamCapture.h"
#include "support/EncoderGate.h"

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
    mic.pause(11'000'000'000);
    sendTone(11'000'000'000, 2.0);
    mic.resume(20'000'000'000);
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
            webcam.pause(5'000'000'000 + i * tick);
        }
        if (i == 60) {
            webcam.resume(5'000'000'000 + i * tick);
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

// The side files' writers ride out a short stall of their encoder whatever size of samples their
// sources deliver: the sound server cuts the microphone's sound into buffers as fine as 1 ms
// (with a low-latency player on the sink) and a camera may keep a frame rate of its own. With the
// encoder stalled from the first sample, a second of sound waits and none is left out; the sound
// queue holds two seconds, so a stall of three leaves out, and counts, the second beyond. The
// camera's queue keeps a few frames within a second: its first and the newest among them, the
// others left out and counted. The file holds everything kept once the encoder goes on.
TEST_F(RecorderFixture, SideFilesRideOutAStalledEncoder) {
    const struct {
        const char* what;
        MovieWriterOptions options;
        bool video;
        int stalledMs;
        qint64 dropped;
    } cases[] = {
        {"the microphone, stalled for a second", MicrophoneRecorder::audioFileSettings(), false,
         1000, 0},
        {"the microphone, stalled for three seconds", MicrophoneRecorder::audioFileSettings(),
         false, 3000, 1000},
        {"the webcam, stalled for a second", WebcamCapture::movieSettings(), true, 1000,
         30 - RecordingQueueBounds::kVideoFrames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("stalled-%1-%2.%3")
                                              .arg(c.video ? "webcam" : "mic")
                                              .arg(c.stalledMs)
                                              .arg(c.video ? "mov" : "m4a"));
        testing::EncoderGate gate(false);
        const std::unique_ptr<MovieWriter> writer =
            MovieWriter::create(path, c.options, gate.function());

        // 1 ms buffers of a 440 Hz tone, or 30 frames a second.
        QImage image(1280, 720, QImage::Format_RGB32);
        std::vector<float> buffer(48);
        const auto append = [&](int k) {
            if (c.video) {
                image.fill(qRgb(k * 8 % 256, 100, 200));
                return writer->appendVideoFrame(image, MediaTime{k, 30});
            }
            for (int i = 0; i < 48; ++i) {
                buffer[static_cast<size_t>(i)] =
                    0.4f * std::sin(2 * 3.14159265f * 440 * static_cast<float>(k * 48 + i) / 48000);
            }
            return writer->appendAudioSamples(buffer, MediaTime{k * 48, 48000});
        };
        const int samples = c.video ? c.stalledMs * 30 / 1000 : c.stalledMs;
        qint64 dropped = 0;
        for (int k = 0; k < samples; ++k) {
            const MovieWriter::AppendResult result = append(k);
            ASSERT_NE(result, MovieWriter::AppendResult::Failed);
            ASSERT_NE(result, MovieWriter::AppendResult::Rejected);
            dropped += result == MovieWriter::AppendResult::Dropped ? 1 : 0;
            // The sound encoder comes for its samples once an AAC frame (1024) of them waits.
            if (k == (c.video ? 0 : 1024 / 48)) {
                ASSERT_TRUE(gate.holdsEncoder());
            }
        }
        EXPECT_TRUE(gate.holds()) << "the encoder took nothing meanwhile";
        // Frames the queue lets go for newer ones were accepted when appended.
        EXPECT_EQ(dropped, c.video ? 0 : c.dropped);
        EXPECT_EQ(c.video ? writer->droppedVideoFrames() : writer->droppedAudioBuffers(),
                  c.dropped);

        gate.open();
        writer->finish();
        const qint64 accepted = samples - c.dropped;
        if (c.video) {
            const std::vector<double> times = testing::packetTimes(path, QStringLiteral("v"));
            ASSERT_EQ(static_cast<qint64>(times.size()), accepted);
            EXPECT_EQ(times.front(), 0.0);
            EXPECT_NEAR(times.back(), static_cast<double>(samples - 1) / 30, 0.002);
        } else {
            // The sound accepted: its last AAC frame (1024 samples) starts less than two frames
            // before the end of it.
            const std::vector<double> times = testing::packetTimes(path, QStringLiteral("a"));
            ASSERT_FALSE(times.empty());
            const double soundEnd = static_cast<double>(accepted) / 1000;
            EXPECT_LT(times.back(), soundEnd);
            EXPECT_GT(times.back(), soundEnd - 2048.0 / 48000);
        }
    }
}

// The microphone's stop reports the sound left out, with its length: the second beyond the two
// its queue holds behind an encoder stalled for three, and what the sound stream itself left out.
TEST_F(RecorderFixture, StopReportsTheSoundLeftOut) {
    testing::EncoderGate gate(false);
    const MovieWriterOptions options = MicrophoneRecorder::audioFileSettings();
    SideTrackRecorder recorder;
    const CaptureSources sources = fake.sources();
    recorder.start(
        url("mic_audio.m4a"), options,
        [&] {
            return sources.startAudio(AudioCaptureConfig{}, [&](const AudioChunk& chunk) {
                recorder.appendAudio(chunk.interleaved, chunk.frameCount, chunk.sampleRate,
                                     chunk.timeNs);
            });
        },
        false, gate.function());
    std::vector<float> block(480, 0.25f);
    for (int b = 0; b < 300; ++b) {
        fake.state->audio(
            AudioChunk{std::span<const float>(block), 480, 1, 48000, b * 10'000'000LL});
        if (b == 2) {  // the encoder comes for its first AAC frame (1024 samples)
            ASSERT_TRUE(gate.holdsEncoder());
        }
    }
    fake.state->account.behindFrames = 24'000;
    gate.open();
    const RecordedFile file = recorder.stop();
    EXPECT_EQ(file.path, url("mic_audio.m4a").toLocalFile());
    EXPECT_EQ(file.problems, QStringList{"1.50 s of sound were left out because the recording "
                                         "could not keep up."});
}

// What the sound server kept from the stream is said with its own reason: the sound it still
// held when the recording stopped, the time it kept the source suspended.
TEST_F(RecorderFixture, StopSaysWhatTheSoundServerKeptFromTheStream) {
    MicrophoneRecorder mic(fake.sources(), &oneDevice);
    mic.start(url("mic_audio.m4a"), std::nullopt).waitForFinished();
    sendTone(10'000'000'000, 0.2);
    fake.state->account.serverHeldFrames = 44'160;
    fake.state->account.suspendedNs = 250'000'000;
    const RecordedFile recorded = mic.stop(10'200'000'000).result();
    EXPECT_EQ(recorded.path, url("mic_audio.m4a").toLocalFile());
    EXPECT_EQ(recorded.problems,
              (QStringList{"Microphone: The sound server had not delivered the last 0.92 s of "
                           "sound when the recording stopped.",
                           "Microphone: The sound server kept the source suspended for 0.25 s; "
                           "the sound is silent there."}));
    EXPECT_EQ(fake.state->stoppedAt, 10'200'000'000);
}

}  // namespace
}  // namespace quillorbit
