#include "platform/audio/AudioBackendError.h"
#include "platform/audio/AudioCaptureStream.h"
#include "platform/audio/AudioDeviceList.h"
#include "platform/base/SteadyClock.h"
#include "support/AudioAnalysis.h"
#include "support/ReturnsWithin.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <stdexcept>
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

// Writes `seconds` of a 440 Hz stereo tone at 48 kHz to tone.wav in `dir`; its path, or empty.
QString writeTone(const QTemporaryDir& dir, int seconds) {
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    const int status = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
         QStringLiteral("-ac"), QStringLiteral("2"), tone});
    return status == 0 ? tone : QString();
}

TEST(AudioCaptureStreamTest, RecordsTheSinkMonitorWithContinuousTimes) {
    QTemporaryDir dir;
    const QString tone = writeTone(dir, 3);
    ASSERT_FALSE(tone.isEmpty());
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

// A chunk as the handler saw it: its time, when the handler ran, and the left channel.
struct HeardChunk {
    qint64 timeNs = 0;
    qint64 frameCount = 0;
    qint64 heardNs = 0;
    std::vector<float> left;
};

// A handler that stalls 300 ms every 2 s loses nothing the server kept for it: the chunks follow
// each other back to back, and the sound placed at their times is the tone played into the
// sink without a hole or a repeat.
TEST(AudioCaptureStreamTest, AHandlerThatStallsKeepsEverySampleInItsPlace) {
    QTemporaryDir dir;
    const QString tone = writeTone(dir, 30);
    ASSERT_FALSE(tone.isEmpty());
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=qo_sink"), tone});
    ASSERT_TRUE(player.waitForStarted());

    std::mutex mutex;
    std::vector<HeardChunk> heard;  // guarded by mutex
    qint64 toneFrames = 0;          // since the tone was first heard; guarded by mutex
    qint64 lastStallNs = 0;         // handler thread only
    int stalls = 0;                 // guarded by mutex
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_sink.monitor");
    const qint64 startedNs = steadyNanoseconds();
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& chunk) {
        const qint64 now = steadyNanoseconds();
        HeardChunk kept{
            chunk.timeNs, chunk.frameCount, now,
            testing::channelOf({chunk.interleaved.begin(), chunk.interleaved.end()}, 2, 0)};
        {
            std::lock_guard lock(mutex);
            const bool loud = std::any_of(kept.left.begin(), kept.left.end(),
                                          [](float v) { return std::abs(v) > 0.05f; });
            if (toneFrames > 0 || loud) {
                toneFrames += chunk.frameCount;
            }
            heard.push_back(std::move(kept));
        }
        if (lastStallNs == 0) {
            lastStallNs = now;
        } else if (now - lastStallNs >= 2'000'000'000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            lastStallNs = steadyNanoseconds();
            std::lock_guard lock(mutex);
            ++stalls;
        }
    });
    // Seven seconds of the tone and three stalls.
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return toneFrames >= 7 * 48000 && stalls >= 3;
        },
        std::chrono::seconds(60)));
    stream->stop();
    player.kill();
    player.waitForFinished();

    std::lock_guard lock(mutex);
    ASSERT_FALSE(heard.empty());
    EXPECT_GE(heard.front().timeNs, startedNs) << "no sound from before the start";
    EXPECT_GE(stalls, 3);
    QStringList moves;  // chunks that do not start where the one before ended
    for (size_t i = 1; i < heard.size(); ++i) {
        const qint64 expected =
            heard[i - 1].timeNs + heard[i - 1].frameCount * 1'000'000'000 / 48000;
        if (std::llabs(heard[i].timeNs - expected) > 1'000) {
            moves << QStringLiteral("chunk %1 by %2 ms")
                         .arg(i)
                         .arg((heard[i].timeNs - expected) / 1e6);
        }
    }
    EXPECT_TRUE(moves.isEmpty()) << moves.join(QStringLiteral(", ")).toStdString();
    // Times on the steady clock, near when the sound was heard (late by the stalls at most).
    int farFromHeard = 0;
    for (const HeardChunk& chunk : heard) {
        farFromHeard += std::llabs(chunk.heardNs - chunk.timeNs) > 1'000'000'000 ? 1 : 0;
    }
    EXPECT_EQ(farFromHeard, 0);
    // The sound placed at its times: each sample once, the tone continuous. A pure tone
    // satisfies s[i-1] + s[i+1] = 2 cos(w) s[i]; a hole or a splice breaks it.
    const qint64 origin = heard.front().timeNs;
    const auto startOf = [origin](const HeardChunk& chunk) {
        return static_cast<size_t>(std::max<qint64>(
            0, std::llround(static_cast<double>(chunk.timeNs - origin) * 48000 / 1e9)));
    };
    size_t length = 0;
    for (const HeardChunk& chunk : heard) {
        length = std::max(length, startOf(chunk) + chunk.left.size());
    }
    std::vector<float> placed(length);
    std::vector<int> writes(length);
    for (const HeardChunk& chunk : heard) {
        for (size_t k = 0; k < chunk.left.size(); ++k) {
            placed[startOf(chunk) + k] = chunk.left[k];
            ++writes[startOf(chunk) + k];
        }
    }
    const auto onset =
        std::find_if(placed.begin(), placed.end(), [](float v) { return std::abs(v) > 0.05f; });
    ASSERT_NE(onset, placed.end()) << "the tone was not heard";
    const size_t from = static_cast<size_t>(onset - placed.begin()) + 480;
    const double c = 2 * std::cos(2 * M_PI * 440 / 48000);
    int breaks = 0;
    int unplaced = 0;
    int repeated = 0;
    for (size_t i = from; i + 1 < placed.size(); ++i) {
        unplaced += writes[i] == 0 ? 1 : 0;
        repeated += writes[i] > 1 ? 1 : 0;
        breaks += std::abs(placed[i - 1] + placed[i + 1] - c * placed[i]) > 0.01 ? 1 : 0;
    }
    EXPECT_EQ(unplaced, 0);
    EXPECT_EQ(repeated, 0);
    EXPECT_EQ(breaks, 0);
}

// A handler slower than real time, under a player that hands the sink a millisecond at a time
// (the monitor then delivers chunks of a fraction of a millisecond), falls ever further behind
// the sound: stop() still returns, with no handler call after it, and counts what the handler
// never got.
TEST(AudioCaptureStreamTest, StopReturnsWhateverTheHandlerCosts) {
    QProcess player;
    player.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=48000:samples_per_frame=48"),
                  QStringLiteral("-buffer_duration"), QStringLiteral("1"), QStringLiteral("-ac"),
                  QStringLiteral("2"), QStringLiteral("-f"), QStringLiteral("pulse"),
                  QStringLiteral("-device"), QStringLiteral("qo_sink"), QStringLiteral("tone")});
    ASSERT_TRUE(player.waitForStarted());
    std::atomic<qint64> calls{0};
    std::atomic<qint64> behindNs{0};  // how far the handler has fallen behind the sound
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_sink.monitor");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& chunk) {
        // At least 350 µs, and a fifth longer than the chunk lasts.
        const qint64 lasts = chunk.frameCount * 1'000'000'000 / 48000;
        const qint64 work = std::max<qint64>(350'000, lasts * 6 / 5);
        const qint64 until = steadyNanoseconds() + work;
        while (steadyNanoseconds() < until) {
        }
        behindNs += work - lasts;
        ++calls;
    });
    EXPECT_TRUE(testing::waitUntil([&] { return behindNs.load() > 1'000'000'000; },
                                   std::chrono::seconds(120)))
        << calls.load() << " calls";
    EXPECT_TRUE(testing::returnsWithin([&] { stream->stop(); }, std::chrono::seconds(10)));
    const qint64 callsAtStop = calls.load();
    player.kill();
    player.waitForFinished();
    EXPECT_EQ(calls.load(), callsAtStop) << "the handler ran after stop() returned";
    // More than a second behind, the handler cannot have reached all the sound before the stop
    // gave up on it: what it never got is counted.
    EXPECT_GT(stream->account().atStopFrames, 0);
}

// Runs pactl on the test session's sound server; its output, or nothing when it failed.
std::optional<QString> runPactl(const QStringList& arguments) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), arguments);
    if (!pactl.waitForFinished(30'000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

// A null sink loaded for one test, unloaded at its end; the default sink is qo_sink again then.
class TestOutput {
  public:
    TestOutput(const QString& name, const QString& description) {
        module_ = runPactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                            QStringLiteral("sink_name=") + name, QStringLiteral("rate=48000"),
                            QStringLiteral("channels=2"),
                            QStringLiteral("sink_properties=device.description=") + description});
    }
    ~TestOutput() {
        (void)runPactl({QStringLiteral("set-default-sink"), QStringLiteral("qo_sink")});
        unload();
    }
    TestOutput(const TestOutput&) = delete;
    TestOutput& operator=(const TestOutput&) = delete;

    bool loaded() const { return module_.has_value(); }
    bool unload() {
        const bool done =
            module_ && runPactl({QStringLiteral("unload-module"), *module_}).has_value();
        module_.reset();
        return done;
    }

  private:
    std::optional<QString> module_;  // the module's index
};

// Plays an endless 440 Hz tone into `sink` (amplitude 0.125) until destroyed; with `lowLatency`,
// a millisecond at a time, as a low-latency player does (the monitor then delivers blocks of a
// fraction of a millisecond).
class TestTone {
  public:
    explicit TestTone(const QString& sink, bool lowLatency = false) {
        QStringList arguments{QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i")};
        if (lowLatency) {
            arguments << QStringLiteral("sine=frequency=440:sample_rate=48000:samples_per_frame=48")
                      << QStringLiteral("-buffer_duration") << QStringLiteral("1");
        } else {
            arguments << QStringLiteral("sine=frequency=440:sample_rate=48000");
        }
        arguments << QStringLiteral("-f") << QStringLiteral("pulse") << QStringLiteral("-device")
                  << sink << QStringLiteral("tone");
        player_.start(QStringLiteral("ffmpeg"), arguments);
    }
    ~TestTone() {
        player_.kill();
        player_.waitForFinished();
    }
    TestTone(const TestTone&) = delete;
    TestTone& operator=(const TestTone&) = delete;
    bool started() { return player_.waitForStarted(); }

  private:
    QProcess player_;
};

// What a handler saw: each chunk's time and length, and the loudest sample.
struct SeenChunks {
    mutable std::mutex mutex;
    std::vector<AudioChunk> chunks;  // guarded by mutex; spans are not kept
    float peak = 0;                  // guarded by mutex

    void add(const AudioChunk& chunk) {
        std::lock_guard lock(mutex);
        for (float v : chunk.interleaved) {
            peak = std::max(peak, std::abs(v));
        }
        AudioChunk kept = chunk;
        kept.interleaved = {};
        chunks.push_back(kept);
    }
    size_t count() const {
        std::lock_guard lock(mutex);
        return chunks.size();
    }
    // Chunks that do not start where the one before ended.
    QStringList gaps() const {
        std::lock_guard lock(mutex);
        QStringList found;
        for (size_t i = 1; i < chunks.size(); ++i) {
            const qint64 expected =
                chunks[i - 1].timeNs + chunks[i - 1].frameCount * 1'000'000'000 / 48000;
            if (std::llabs(chunks[i].timeNs - expected) > 1'000) {
                found << QStringLiteral("chunk %1 by %2 ms")
                             .arg(i)
                             .arg(static_cast<double>(chunks[i].timeNs - expected) / 1e6);
            }
        }
        return found;
    }
    // The sum of the jumps in the chunks' times (positive: forward).
    qint64 jumpsNs() const {
        std::lock_guard lock(mutex);
        qint64 sum = 0;
        for (size_t i = 1; i < chunks.size(); ++i) {
            sum += chunks[i].timeNs - chunks[i - 1].timeNs -
                   chunks[i - 1].frameCount * 1'000'000'000 / 48000;
        }
        return sum;
    }
    // How long the chunks seen so far last, from the first one's start.
    qint64 spanNs() const { return count() == 0 ? 0 : endNs() - firstNs(); }
    qint64 firstNs() const {
        std::lock_guard lock(mutex);
        return chunks.empty() ? 0 : chunks.front().timeNs;
    }
    qint64 endNs() const {
        std::lock_guard lock(mutex);
        return chunks.empty()
                   ? 0
                   : chunks.back().timeNs + chunks.back().frameCount * 1'000'000'000 / 48000;
    }
};

// A handler whose every call costs more than the blocks a low-latency player makes the server
// deliver keeps up all the same: the blocks waiting for it come joined, so it falls behind by
// no more than a call, and at the stop everything recorded before it is handed over.
TEST(AudioCaptureStreamTest, AHandlerSlowerPerCallThanTheBlocksKeepsUp) {
    TestTone tone(QStringLiteral("qo_sink"), true);
    ASSERT_TRUE(tone.started());
    SeenChunks seen;
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_sink.monitor");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& chunk) {
        seen.add(chunk);
        std::this_thread::sleep_for(std::chrono::microseconds(1'500));
    });
    // Four seconds of sound: at 1.5 ms a call for blocks of a millisecond or less, a handler
    // given the blocks one by one would be two seconds behind, more than the stop may spend.
    ASSERT_TRUE(testing::waitUntil([&] { return seen.spanNs() > 4'000'000'000; },
                                   std::chrono::seconds(60)));
    const qint64 stopCalledNs = steadyNanoseconds();
    stream->stop();
    EXPECT_GE(seen.endNs(), stopCalledNs);
    EXPECT_TRUE(seen.gaps().isEmpty()) << seen.gaps().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(stream->account().leftOutFrames(), 0);
}

// When the recorded output goes away, the stream ends and says so; the server may not move it
// to the default source (the microphone, which carries a tone here, while the output is silent).
TEST(AudioCaptureStreamTest, ADeviceThatGoesAwayEndsTheStreamWithoutRecordingAnother) {
    TestOutput output(QStringLiteral("qo_gone_sink"), QStringLiteral("Test_gone_output"));
    ASSERT_TRUE(output.loaded());
    TestTone microphone(QStringLiteral("qo_mic_sink"));
    ASSERT_TRUE(microphone.started());
    SeenChunks seen;
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_gone_sink.monitor");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& c) { seen.add(c); });
    ASSERT_TRUE(testing::waitUntil([&] { return seen.count() >= 20; }, std::chrono::seconds(30)));
    const qint64 unloadedFromNs = steadyNanoseconds();
    ASSERT_TRUE(output.unload());
    const qint64 unloadedNs = steadyNanoseconds();
    EXPECT_TRUE(testing::waitUntil([&] { return stream->failure().has_value(); },
                                   std::chrono::seconds(20)));
    stream->stop();

    {
        std::lock_guard lock(seen.mutex);
        EXPECT_LT(seen.peak, 0.01f) << "the microphone's tone was recorded";
    }
    const QString failure = stream->failure().value_or(QString());
    EXPECT_TRUE(failure.contains(QStringLiteral("went away"))) << failure.toStdString();
    const AudioStreamAccount account = stream->account();
    ASSERT_TRUE(account.endedAtNs.has_value());
    // The sound ends where the last chunk ended, about when the output went.
    EXPECT_EQ(*account.endedAtNs, seen.endNs());
    EXPECT_GT(*account.endedAtNs, unloadedFromNs - 1'000'000'000);
    EXPECT_LT(*account.endedAtNs, unloadedNs + 1'000'000'000);
}

// A stream of the default output's monitor cannot follow a change of the default output
// without a gap: it ends there and names the new output.
TEST(AudioCaptureStreamTest, ASwitchOfTheDefaultOutputEndsTheDesktopSound) {
    TestOutput other(QStringLiteral("qo_other_sink"), QStringLiteral("Test_other_output"));
    ASSERT_TRUE(other.loaded());
    SeenChunks seen;
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("@DEFAULT_MONITOR@");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& c) { seen.add(c); });
    EXPECT_EQ(stream->sourceName(), QStringLiteral("qo_sink.monitor"));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.count() >= 20; }, std::chrono::seconds(30)));
    EXPECT_FALSE(stream->failure().has_value()) << "ended before the default output changed";
    const qint64 switchedFromNs = steadyNanoseconds();
    ASSERT_TRUE(runPactl({QStringLiteral("set-default-sink"), QStringLiteral("qo_other_sink")}));
    const qint64 switchedNs = steadyNanoseconds();
    EXPECT_TRUE(testing::waitUntil([&] { return stream->failure().has_value(); },
                                   std::chrono::seconds(20)));
    stream->stop();

    const QString failure = stream->failure().value_or(QString());
    EXPECT_TRUE(failure.contains(QStringLiteral("default output changed")) &&
                failure.contains(QStringLiteral("Test_other_output")))
        << failure.toStdString();
    const AudioStreamAccount account = stream->account();
    ASSERT_TRUE(account.endedAtNs.has_value());
    EXPECT_EQ(*account.endedAtNs, seen.endNs());
    EXPECT_GT(*account.endedAtNs, switchedFromNs - 1'000'000'000);
    EXPECT_LT(*account.endedAtNs, switchedNs + 1'000'000'000);
    EXPECT_EQ(account.leftOutFrames(), 0);
}

// A device suspended for a while records nothing meanwhile: the time of the sound after it moves
// on by about as long, every move of the time is counted, and so is the time it was suspended.
TEST(AudioCaptureStreamTest, ASuspendedDeviceMovesTheTimeOnByWhatItDidNotRecordCounted) {
    TestOutput output(QStringLiteral("qo_resting_sink"), QStringLiteral("Test_resting_output"));
    ASSERT_TRUE(output.loaded());
    SeenChunks seen;
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_resting_sink.monitor");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& c) { seen.add(c); });
    ASSERT_TRUE(testing::waitUntil([&] { return seen.count() >= 20; }, std::chrono::seconds(30)));
    const qint64 suspendedNs = steadyNanoseconds();
    ASSERT_TRUE(runPactl(
        {QStringLiteral("suspend-sink"), QStringLiteral("qo_resting_sink"), QStringLiteral("1")}));
    // Suspended for a second at least.
    ASSERT_TRUE(
        testing::waitUntil([&] { return steadyNanoseconds() - suspendedNs >= 1'000'000'000; },
                           std::chrono::seconds(30)));
    ASSERT_TRUE(runPactl(
        {QStringLiteral("suspend-sink"), QStringLiteral("qo_resting_sink"), QStringLiteral("0")}));
    const qint64 resumedNs = steadyNanoseconds();
    const size_t atResume = seen.count();
    ASSERT_TRUE(testing::waitUntil([&] { return seen.count() >= atResume + 50; },
                                   std::chrono::seconds(30)));
    stream->stop();

    const AudioStreamAccount account = stream->account();
    EXPECT_FALSE(stream->failure().has_value());
    // Every jump of the times is a counted move or a hole.
    EXPECT_NEAR(static_cast<double>(seen.jumpsNs()),
                static_cast<double>(account.movedForwardNs - account.movedBackNs + account.holeNs),
                1e4);
    EXPECT_GE(account.clockMoves + (account.holeNs > 0 ? 1 : 0), 1);
    // The sound after the resume is placed after it, about as far on as the suspension lasted.
    const qint64 suspensionNs = resumedNs - suspendedNs;
    EXPECT_GT(seen.jumpsNs(), suspensionNs - 400'000'000);
    EXPECT_LT(seen.jumpsNs(), suspensionNs + 400'000'000);
    EXPECT_GE(seen.endNs(), resumedNs);
    // The account says how long the source was suspended.
    EXPECT_NEAR(static_cast<double>(account.suspendedNs), static_cast<double>(suspensionNs),
                400'000'000);
}

// A handler that throws ends the stream; the chunk it threw on and the sound queued behind it
// are counted, and the sound ends at that chunk.
TEST(AudioCaptureStreamTest, AHandlerThatThrowsLeavesItsQueuedSoundCounted) {
    std::atomic<int> calls{0};
    std::atomic<qint64> thrownAtNs{0};
    std::atomic<qint64> thrownFrames{0};
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_sink.monitor");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& chunk) {
        if (++calls == 30) {
            // Sound queues up behind the handler meanwhile.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            thrownAtNs = chunk.timeNs;
            thrownFrames = chunk.frameCount;
            throw std::runtime_error("the handler failed");
        }
    });
    EXPECT_TRUE(testing::waitUntil([&] { return stream->failure().has_value(); },
                                   std::chrono::seconds(60)));
    stream->stop();

    EXPECT_EQ(stream->failure().value_or(QString()), QStringLiteral("the handler failed"));
    EXPECT_EQ(calls.load(), 30) << "chunks were handed over after the handler threw";
    const AudioStreamAccount account = stream->account();
    EXPECT_GT(account.atFailureFrames, thrownFrames.load()) << "the queued sound is not counted";
    EXPECT_EQ(account.endedAtNs, std::optional<qint64>(thrownAtNs.load()));
}

// The sound recorded before stop() was called reaches the handler, though the handler was held
// up at the stop and sound was queued behind it and still on its way from the server.
TEST(AudioCaptureStreamTest, StopHandsOverEverySampleRecordedBeforeIt) {
    SeenChunks seen;
    std::atomic<bool> stalled{false};
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_sink.monitor");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& chunk) {
        seen.add(chunk);
        if (seen.count() == 50) {
            stalled = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    ASSERT_TRUE(testing::waitUntil([&] { return stalled.load(); }, std::chrono::seconds(30)));
    const qint64 stopCalledNs = steadyNanoseconds();
    stream->stop();

    EXPECT_GE(seen.endNs(), stopCalledNs)
        << "sound recorded before the stop is missing by "
        << static_cast<double>(stopCalledNs - seen.endNs()) / 1e6 << " ms";
    EXPECT_TRUE(seen.gaps().isEmpty()) << seen.gaps().join(QStringLiteral(", ")).toStdString();
    const AudioStreamAccount account = stream->account();
    EXPECT_EQ(account.leftOutFrames(), 0);
    EXPECT_FALSE(stream->failure().has_value());
}

// The stop's moment lies before the call (the recording stopped a while ago): the sound after it
// queued behind a slow handler is not handed over, and nothing is left out.
TEST(AudioCaptureStreamTest, StopAtAMomentBeforeTheCallHandsOverNothingAfterIt) {
    SeenChunks seen;
    std::atomic<bool> slow{false};
    std::atomic<qint64> stopCalledNs{0};
    std::atomic<int> callsAfterStopCalled{0};
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_sink.monitor");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& chunk) {
        if (stopCalledNs.load() != 0 && steadyNanoseconds() >= stopCalledNs.load()) {
            ++callsAfterStopCalled;
        }
        seen.add(chunk);
        if (slow) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    ASSERT_TRUE(testing::waitUntil([&] { return seen.spanNs() > 1'000'000'000; },
                                   std::chrono::seconds(30)));
    // Everything before the moment is handed over; then the handler falls behind by a second.
    const qint64 momentNs = seen.endNs();
    slow = true;
    const qint64 slowFromNs = steadyNanoseconds();
    ASSERT_TRUE(testing::waitUntil([&] { return steadyNanoseconds() - slowFromNs > 1'000'000'000; },
                                   std::chrono::seconds(30)));
    stopCalledNs = steadyNanoseconds();
    stream->stop(momentNs);

    // The sound queued after the moment is not handed over (a call may begin as stop() begins);
    // handing it over for the stop's half second would take five calls.
    EXPECT_LE(callsAfterStopCalled.load(), 1);
    const AudioStreamAccount account = stream->account();
    EXPECT_EQ(account.leftOutFrames(), 0);
    EXPECT_FALSE(stream->failure().has_value());
}

// The process id of the test session's sound server, from its socket ($PULSE_SERVER,
// "unix:PATH"); absent when it cannot be told.
std::optional<pid_t> testSoundServerPid() {
    const QByteArray server = qgetenv("PULSE_SERVER");
    if (!server.startsWith("unix:")) {
        return std::nullopt;
    }
    const QByteArray path = server.mid(5);
    sockaddr_un address{};
    if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<pid_t> pid;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
        credentials.pid > 0) {
        pid = credentials.pid;
    }
    ::close(fd);
    return pid;
}

// Holds the sound server up (SIGSTOP) until release() or the end of the scope.
class HeldTestSoundServer {
  public:
    explicit HeldTestSoundServer(pid_t pid) : pid_(pid), held_(::kill(pid, SIGSTOP) == 0) {}
    ~HeldTestSoundServer() { release(); }
    HeldTestSoundServer(const HeldTestSoundServer&) = delete;
    HeldTestSoundServer& operator=(const HeldTestSoundServer&) = delete;
    bool held() const { return held_; }
    void release() {
        if (held_) {
            ::kill(pid_, SIGCONT);
            held_ = false;
        }
    }

  private:
    pid_t pid_;
    bool held_;
};

// The sound server held up across the stop's moment and beyond the stop's time: what is left out
// is the sound the handler misses before the moment, counted as held by the server, not as a
// handler that could not keep up; nothing recorded after the moment counts.
TEST(AudioCaptureStreamTest, StopWithTheServerHeldUpCountsWhatItHeldBeforeTheMoment) {
    const std::optional<pid_t> server = testSoundServerPid();
    ASSERT_TRUE(server.has_value());
    SeenChunks seen;
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("qo_sink.monitor");
    auto stream = AudioCaptureStream::start(config, [&](const AudioChunk& c) { seen.add(c); });
    ASSERT_TRUE(testing::waitUntil([&] { return seen.spanNs() > 1'000'000'000; },
                                   std::chrono::seconds(30)));
    HeldTestSoundServer held(*server);
    ASSERT_TRUE(held.held());
    const qint64 heldNs = steadyNanoseconds();
    // The recording stops a second into the hold; its stream is stopped half a second later.
    ASSERT_TRUE(testing::waitUntil([&] { return steadyNanoseconds() - heldNs > 1'000'000'000; },
                                   std::chrono::seconds(30)));
    const qint64 momentNs = steadyNanoseconds();
    ASSERT_TRUE(testing::waitUntil([&] { return steadyNanoseconds() - momentNs > 500'000'000; },
                                   std::chrono::seconds(30)));
    stream->stop(momentNs);
    held.release();

    EXPECT_TRUE(seen.gaps().isEmpty()) << seen.gaps().join(QStringLiteral(", ")).toStdString();
    const qint64 missingNs = momentNs - seen.endNs();
    EXPECT_GT(missingNs, 500'000'000) << "the server was not held up";
    const AudioStreamAccount account = stream->account();
    EXPECT_NEAR(static_cast<double>(account.serverHeldFrames) / 48000,
                static_cast<double>(missingNs) / 1e9, 0.05);
    EXPECT_EQ(account.atStopFrames, 0);
    EXPECT_EQ(account.behindFrames, 0);
    EXPECT_EQ(account.atFailureFrames, 0);
}

TEST(AudioCaptureStreamTest, UnknownSourceFails) {
    AudioCaptureConfig config;
    config.sourceName = QStringLiteral("no_such_source");
    EXPECT_THROW((void)AudioCaptureStream::start(config, [](const AudioChunk&) {}),
                 AudioBackendError);
}

}  // namespace
}  // namespace quillorbit
