#include "platform/audio/AudioBackendError.h"
#include "platform/audio/AudioCaptureStream.h"
#include "platform/audio/AudioDeviceList.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace quillorbit {
namespace {

TEST(AudioDeviceListTest, ListsSourcesWithMonitorsMarkedAndTheDefaults) {
    const AudioServerDevices devices = AudioDeviceList::query();
    EXPECT_EQ(devices.defaultSinkName, QStringLiteral("qo_sink"));
    EXPECT_EQ(devices.defaultSourceName, QStringLiteral("qo_mic"));
    bool micFound = false;
    bool monitorFound = false;
    for (const AudioSourceInfo& source : devices.sources) {
        if (source.name == QStringLiteral("qo_mic")) {
            micFound = true;
            EXPECT_FALSE(source.isMonitor);
            EXPECT_EQ(source.description, QStringLiteral("Test_microphone"));
        }
        if (source.name == QStringLiteral("qo_sink.monitor")) {
            monitorFound = true;
            EXPECT_TRUE(source.isMonitor);
        }
    }
    EXPECT_TRUE(micFound);
    EXPECT_TRUE(monitorFound);
}

TEST(AudioDeviceListTest, UnreachableServerThrowsWithTheServerMessage) {
    try {
        (void)AudioDeviceList::query("unix:/nonexistent/pulse.sock");
        FAIL() << "no error";
    } catch (const AudioBackendError& e) {
        EXPECT_FALSE(e.userMessage().isEmpty());
    }
}

TEST(AudioCaptureStreamTest, RecordsTheSinkMonitorWithContinuousTimes) {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-ac"),
                           QStringLiteral("2"), tone}),
        0);
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=qo_sink"), QStringLiteral("--latency-msec=20"), tone});
    ASSERT_TRUE(player.waitForStarted());
    // A null sink's monitor carries sound only while something plays, in blocks of the
    // player's latency.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::mutex mutex;
    std::vector<AudioChunk> chunks;  // guarded by mutex; spans are not kept
    double peak = 0;                 // guarded by mutex
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("@DEFAULT_MONITOR@");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& chunk) {
        std::lock_guard lock(mutex);
        for (float v : chunk.interleaved) {
            peak = std::max(peak, std::abs(static_cast<double>(v)));
        }
        AudioChunk kept = chunk;
        kept.interleaved = {};
        chunks.push_back(kept);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(stream->sourceName(), QStringLiteral("qo_sink.monitor"));
    // At least 1.5 s and 20 chunks, however long a busy machine takes for them.
    const auto deadline = started + std::chrono::seconds(15);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex);
            if (chunks.size() > 20) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stream->stop();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    player.kill();
    player.waitForFinished();

    std::lock_guard lock(mutex);
    ASSERT_GT(chunks.size(), 20u);
    EXPECT_GT(peak, 0.05);  // the tone's amplitude is 0.125
    qint64 frames = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].channelCount, 2);
        EXPECT_EQ(chunks[i].sampleRate, 48000);
        frames += chunks[i].frameCount;
        if (i > 0) {
            const qint64 expected =
                chunks[i - 1].timeNs + chunks[i - 1].frameCount * 1'000'000'000 / 48000;
            EXPECT_LE(std::llabs(chunks[i].timeNs - expected), 1'000) << i;
        }
    }
    // About as much sound as time passed: the server hands over what it buffered at the stop
    // too, and what was still on its way is lost.
    const double recorded = static_cast<double>(frames) / 48000;
    EXPECT_LE(recorded, elapsed + 0.3);
    EXPECT_GE(recorded, elapsed - 0.6);
}

TEST(AudioCaptureStreamTest, UnknownSourceFails) {
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("no_such_source");
    EXPECT_THROW((void)AudioCaptureStream::start(config, [](const AudioChunk&) {}),
                 AudioBackendError);
}

}  // namespace
}  // namespace quillorbit
