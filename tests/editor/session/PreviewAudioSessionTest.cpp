#include "editor/ClickSoundPlayer.h"
#include "editor/TrackPreviewPlayer.h"
#include "platform/audio/AudioBackendError.h"
#include "platform/audio/AudioCaptureStream.h"
#include "platform/audio/AudioPlayback.h"
#include "support/AudioAnalysis.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace quillorbit {
namespace {

using namespace std::chrono_literals;

// Records the monitor of the default sink (everything played) as mono 48 kHz.
class MonitorRecording {
  public:
    MonitorRecording() {
        AudioCaptureConfig config;
        config.sourceName = QStringLiteral("@DEFAULT_MONITOR@");
        config.channelCount = 1;
        stream_ = AudioCaptureStream::start(config, [this](const AudioChunk& chunk) {
            std::lock_guard lock(mutex_);
            samples_.insert(samples_.end(), chunk.interleaved.begin(), chunk.interleaved.end());
        });
    }
    ~MonitorRecording() { stream_->stop(); }
    // Waits until `seconds` more of sound were recorded (with a deadline), then returns all.
    std::vector<float> collect(double seconds) {
        const size_t wanted = size() + static_cast<size_t>(seconds * 48000);
        QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000) + 5000);
        while (size() < wanted && !deadline.hasExpired()) {
            std::this_thread::sleep_for(10ms);
        }
        std::lock_guard lock(mutex_);
        return samples_;
    }
    size_t size() {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }

  private:
    std::mutex mutex_;
    std::vector<float> samples_;  // guarded by mutex_
    std::unique_ptr<AudioCaptureStream> stream_;
};

double peak(const std::vector<float>& samples, size_t from = 0) {
    double p = 0;
    for (size_t i = from; i < samples.size(); ++i) {
        p = std::max(p, static_cast<double>(std::abs(samples[i])));
    }
    return p;
}

TEST(PreviewAudioSessionTest, APreviewedClickIsHeardOnTheSpeakers) {
    MonitorRecording monitor;
    monitor.collect(0.2);
    const size_t start = monitor.size();
    ClickSoundPlayer clicks([] { return AudioPlayback::openQueue(); });
    for (int i = 0; i < 3; ++i) {
        clicks.playClick(1, ClickSoundStyle::mouse, std::nullopt);
        std::this_thread::sleep_for(100ms);
    }
    const std::vector<float> heard = monitor.collect(1.0);
    // The null sink's monitor is exactly silent without a player; a loaded machine may cut a
    // click short, so any clear signal counts.
    EXPECT_GT(peak(heard, start), 0.01);
}

TEST(PreviewAudioSessionTest, ATwiceAsFastPreviewOfAToneKeepsItsPitchAndRunsTwiceAsFast) {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
                                {"-loglevel", "error", "-f", "lavfi", "-i",
                                 "sine=frequency=440:duration=8", "-ac", "2", tone}),
              0);
    auto playback = AudioPlayback::openFile(tone);
    EXPECT_NEAR(playback->duration(), 8, 0.05);
    MonitorRecording monitor;
    monitor.collect(0.2);
    const size_t start = monitor.size();
    playback->setRate(2);
    playback->play();
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double position = playback->currentTime();
    const std::vector<float> heard = monitor.collect(0.5);
    playback->pause();
    ASSERT_GT(heard.size(), start + 48000);
    const std::vector<float> part(heard.begin() + static_cast<std::ptrdiff_t>(start), heard.end());
    // The generated tone's level is 1/8 of full scale (RMS about 0.06 on the mono monitor).
    EXPECT_GT(testing::rmsBetween(part, 48000, 0.3, 0.8), 0.03);
    EXPECT_NEAR(testing::dominantFrequency(part, 48000, 0.3, 0.8, 200, 1200, 5), 440, 10);
    // Two seconds of the file for each second heard (less the stream's latency at the start).
    EXPECT_NEAR(position, 2 * elapsed, 0.5);

    // A seek within the tolerance stays; one beyond it moves there.
    playback->seek(5, 0.03);
    EXPECT_NEAR(playback->currentTime(), 5, 0.25);
    EXPECT_DOUBLE_EQ(playback->rate(), 2);
}

TEST(PreviewAudioSessionTest, WithoutASoundServerThePlayerStaysSilent) {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "lavfi", "-i",
                                                     "sine=frequency=440:duration=1", tone}),
        0);
    AudioPlayback::Options nowhere;
    nowhere.serverName = "unix:/nonexistent/pulse.sock";
    EXPECT_THROW((void)AudioPlayback::openFile(tone, nowhere), AudioBackendError);
    TrackPreviewPlayer player(
        [&](const QString& path) { return AudioPlayback::openFile(path, nowhere); });
    player.configure(QUrl::fromLocalFile(tone));
    EXPECT_EQ(player.playback(), nullptr);
    player.play(0, 1, 1);
    player.sync(0.5, 1, 2, true);
    player.pause();
}

}  // namespace
}  // namespace quillorbit
