/*
 * Exercises the preview players for tracks, music and clicks, and the playback that opens in the
 * background, with no sound device. Each test hands the code a factory whose FakePlayback writes
 * into a FakeState held by shared pointer, so the state can still be read after the playback is
 * destroyed. Tests move the playhead by setting the state's time, call the player, then read back
 * seeks, rate changes, stops and queued buffers. Where work runs on another thread, a semaphore
 * holds it at a known point, and waitFor waits for the outcome before anything is compared.
 */
#include "EditorFixtures.h"
#include "editor/BackgroundOpenedPlayback.h"
#include "editor/ClickSoundPlayer.h"
#include "editor/MusicPreviewPlayer.h"
#include "editor/TrackPreviewPlayer.h"
#include "platform/base/BackgroundPool.h"
#include "processing/audio/ClickSoundSynthesizer.h"

#include <QFile>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

// A playback whose position the test sets; records what it is told.
struct FakeState {
    double time = 0;
    bool playing = false;
    double rate = 1;
    float volume = 1;
    QList<double> seeks;  // targets of seeks that moved
    // Counts calls to setRate, even those that repeat the current rate, so a needless restart
    // shows up.
    int rateChanges = 0;
    QList<PcmBuffer> enqueued;
    int stops = 0;
    std::atomic<int> freed = 0;  // playbacks destroyed, on any thread
};

class FakePlayback : public AudioPlayback {
  public:
    explicit FakePlayback(std::shared_ptr<FakeState> s) : s_(std::move(s)) {}
    ~FakePlayback() override { ++s_->freed; }
    void play() override { s_->playing = true; }
    void pause() override { s_->playing = false; }
    bool isPlaying() const override { return s_->playing; }
    void setRate(double rate) override {
        s_->rate = rate;
        ++s_->rateChanges;
    }
    double rate() const override { return s_->rate; }
    void setVolume(float volume) override { s_->volume = volume; }
    void seek(double seconds, double tolerance) override {
        // The comparison is negated on purpose: with a NaN time it is false, so the seek still
        // moves. Written as "difference > tolerance" it would leave the position at NaN.
        if (!(std::abs(s_->time - seconds) <= tolerance)) {
            s_->seeks.append(seconds);
            s_->time = seconds;
        }
    }
    double currentTime() const override { return s_->time; }
    double duration() const override { return 0; }
    void enqueue(const PcmBuffer& sound) override { s_->enqueued.append(sound); }
    void stop() override { ++s_->stops; }

  private:
    std::shared_ptr<FakeState> s_;
};

// The player is declared last and so destroyed first; its factory captures this and uses opens and
// state, which must outlive it.
struct TrackRig {
    QTemporaryDir dir;
    std::shared_ptr<FakeState> state = std::make_shared<FakeState>();
    int opens = 0;
    TrackPreviewPlayer player{[this](const QString&) {
        ++opens;
        return std::make_unique<FakePlayback>(state);
    }};
    // Creates an empty file, which is enough because the fake playback never reads it. With create
    // false only the URL is built.
    QUrl file(const QString& name, bool create = true) {
        const QString path = dir.filePath(name);
        if (create) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return QUrl::fromLocalFile(path);
    }
};

// The missing file is not opened, and the URL is remembered all the same: configuring it again
// after the file appears still leaves opens at 0. Only a different URL leads to a new attempt.
TEST(TrackPreviewPlayerTest, ConfiguringTheSameURLAgainDoesNothing) {
    TrackRig rig;
    const QUrl missing = rig.file("sound.m4a", false);
    rig.player.configure(missing);
    EXPECT_EQ(rig.player.playback(), nullptr);
    rig.file("sound.m4a");  // exists now
    rig.player.configure(missing);
    EXPECT_EQ(rig.player.playback(), nullptr);
    EXPECT_EQ(rig.opens, 0);
    rig.player.configure(rig.file("other.m4a"));
    EXPECT_NE(rig.player.playback(), nullptr);
    // An empty player ignores every call.
    rig.player.configure(std::nullopt);
    rig.player.play(3, 1, 1);
    rig.player.sync(3, 1, 1, true);
    EXPECT_FALSE(rig.state->playing);
}

TEST(TrackPreviewPlayerTest, PlayClampsRateVolumeAndTime) {
    TrackRig rig;
    rig.player.configure(rig.file("sound.m4a"));
    // Rates are held between 0.25 and 4, so 8 becomes 4 and 0.1 becomes 0.25, while an infinite
    // rate becomes 1 rather than the upper limit.
    struct Case {
        float rate;
        double expected;
    } cases[] = {{8, 4}, {0.1f, 0.25}, {std::numeric_limits<float>::infinity(), 1}, {1.5f, 1.5}};
    for (const Case& c : cases) {
        // Puts the playhead away from the target on each pass, so the check for 2 proves that play
        // moved it and is not met by the previous pass.
        rig.state->time = 7;
        rig.player.play(2, 1.5f, c.rate);
        EXPECT_EQ(rig.state->rate, c.expected);
        EXPECT_EQ(rig.state->volume, 1.0f);
        EXPECT_EQ(rig.state->time, 2);
        EXPECT_TRUE(rig.state->playing);
    }
    // A negative start becomes 0, and a volume that is not a number becomes silence, not full
    // volume.
    rig.player.play(-4, std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_EQ(rig.state->time, 0);
    EXPECT_EQ(rig.state->volume, 0.0f);
}

TEST(TrackPreviewPlayerTest, DriftAndRateRules) {
    TrackRig rig;
    rig.player.configure(rig.file("sound.m4a"));
    rig.player.play(5, 1, 1);
    // Drops the seek from 0 to 5 that play caused, so the list holds only what sync does.
    rig.state->seeks.clear();
    // 0.25 s of drift is left alone at normal speed and corrected above it.
    rig.state->time = 5.25;
    rig.player.sync(5, 1, 1, true);
    EXPECT_TRUE(rig.state->seeks.isEmpty());
    rig.player.sync(5, 1, 2, true);
    EXPECT_EQ(rig.state->seeks, QList<double>{5});
    rig.state->time = 5.4;
    // The rate is already 2 here, so this second seek comes from the 0.4 s of drift alone and not
    // from a change of rate.
    rig.player.sync(5, 1, 2, true);
    EXPECT_EQ(rig.state->seeks.size(), 2);
    // Playing at 1.01, asked for 1.02: no restart; for 1.05: restarted at 1.05.
    rig.player.play(5, 1, 1.01f);
    const int changes = rig.state->rateChanges;
    rig.player.sync(5, 1, 1.02f, true);
    EXPECT_EQ(rig.state->rateChanges, changes);
    rig.player.sync(5, 1, 1.05f, true);
    EXPECT_EQ(rig.state->rateChanges, changes + 1);
    // 1.05f widened to double is not exactly 1.05, hence the tolerance.
    EXPECT_NEAR(rig.state->rate, 1.05, 1e-6);
    // Not to play: paused; asked to play again from a pause it starts even at the same rate.
    rig.player.sync(5, 1, 1.05f, false);
    EXPECT_FALSE(rig.state->playing);
    rig.player.sync(5, 1, 1.05f, true);
    EXPECT_TRUE(rig.state->playing);
    // A position that is not finite is corrected.
    rig.state->time = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so a check for drift above a limit would not notice this
    // position.
    rig.player.sync(6, 1, 1, true);
    EXPECT_EQ(rig.state->time, 6);
}

// The player is held by pointer so that a test can destroy it early. The probe is looked up
// through the rig at each call, so a test may replace it after construction, but must do so before
// configure starts a measurement.
struct MusicRig {
    QTemporaryDir dir;
    std::shared_ptr<FakeState> state = std::make_shared<FakeState>();
    QList<double> reported;
    std::function<double(const QString&)> probe = [](const QString&) { return 10.0; };
    std::unique_ptr<MusicPreviewPlayer> player;

    MusicRig() {
        player = std::make_unique<MusicPreviewPlayer>(
            [this](const QString&) { return std::make_unique<FakePlayback>(state); },
            [this](const QString& path) { return probe(path); });
        // Set before any configure, so the 0 reported at the start of each file is recorded too.
        player->setDurationDidChange([this](double s) { reported.append(s); });
    }
    QUrl file(const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return QUrl::fromLocalFile(dir.filePath(name));
    }
};

TEST(MusicPreviewPlayerTest, PositionLoopsOrHoldsAtTheEndAndDriftIsCorrectedAbove045) {
    MusicRig rig;
    rig.player->configure(rig.file("music.m4a"));
    // The length arrives later from the probe, and the wrapping and end checks below depend on it.
    ASSERT_TRUE(waitFor([&] { return rig.player->duration() == 10; }));
    EXPECT_EQ(rig.reported, (QList<double>{0, 10}));
    // Looping wraps by the length: 23 s in a 10 s file is position 3. Without looping the same
    // request is held at 10.
    rig.player->play(23, 1, true);
    EXPECT_DOUBLE_EQ(rig.state->time, 3);
    rig.player->play(23, 1, false);
    EXPECT_DOUBLE_EQ(rig.state->time, 10);
    // A stopped, non-looping player stays silent within 0.05 s of the end.
    rig.state->playing = false;
    // The limit is 10 − 0.05 = 9.95, so 9.97 stays silent and 9.9 below starts playback.
    rig.player->sync(9.97, 1, false);
    EXPECT_FALSE(rig.state->playing);
    rig.player->sync(9.9, 1, false);
    EXPECT_TRUE(rig.state->playing);
    // Drift of 0.4 s is left alone, 0.5 s causes a seek.
    rig.player->play(4, 1, true);
    rig.state->seeks.clear();
    rig.state->time = 4.4;
    rig.player->sync(4, 1, true);
    EXPECT_TRUE(rig.state->seeks.isEmpty());
    rig.state->time = 4.5;
    rig.player->sync(4, 1, true);
    EXPECT_EQ(rig.state->seeks, QList<double>{4});
}

// The first file's measurement is held until the second one has been reported, so its 99 arrives
// late and must be discarded. Both probes have to be able to run at the same time, or the wait for
// 20 would time out.
TEST(MusicPreviewPlayerTest, AReplacedFilesLengthIsNeverReported) {
    MusicRig rig;
    QSemaphore release;
    rig.probe = [&](const QString& path) {
        if (path.endsWith("first.m4a")) {
            release.acquire();
            return 99.0;
        }
        return 20.0;
    };
    rig.player->configure(rig.file("first.m4a"));
    rig.player->configure(rig.file("second.m4a"));
    ASSERT_TRUE(waitFor([&] { return rig.player->duration() == 20; }));
    release.release();
    // Nothing signals that a result was dropped, so the test gives a late 99 time to arrive before
    // checking that it did not.
    spin(200);
    // One 0 for each configure, then the second file's length.
    EXPECT_EQ(rig.reported, (QList<double>{0, 0, 20}));
    EXPECT_EQ(rig.player->duration(), 20);
}

TEST(MusicPreviewPlayerTest, APlayerClosedWhileItsFileIsMeasuredDropsTheLength) {
    MusicRig rig;
    QSemaphore release;
    rig.probe = [&](const QString&) {
        release.acquire();
        return 42.0;
    };
    rig.player->configure(rig.file("music.m4a"));
    // Destroying the player must not wait for the measurement, since the semaphore is released
    // only afterwards; waiting here would hang the test.
    rig.player.reset();
    // The measurement and whatever follows it on the pool end before anything is looked at.
    release.release();
    ASSERT_TRUE(backgroundPool().waitForDone(30'000));
    // Runs what the worker may have queued for this thread, so a length delivered after the
    // player's end would show up in the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.reported, QList<double>{0});
}

// A playback whose opening waits on the worker thread until the test releases it.
struct OpeningRig {
    std::shared_ptr<FakeState> state = std::make_shared<FakeState>();
    std::shared_ptr<QSemaphore> release = std::make_shared<QSemaphore>();
    std::unique_ptr<BackgroundOpenedPlayback> playback;

    explicit OpeningRig(bool fails = false) {
        playback = std::make_unique<BackgroundOpenedPlayback>(
            QStringLiteral("/tmp/sound.m4a"),
            [state = state, release = release, fails]() -> std::unique_ptr<AudioPlayback> {
                release->acquire();
                if (fails) {
                    throw Error(QStringLiteral("connectFailed"), QStringLiteral("refused"));
                }
                return std::make_unique<FakePlayback>(state);
            });
    }
};

TEST(BackgroundOpenedPlaybackTest, WhatIsAskedWhileItOpensIsHandedToTheStream) {
    OpeningRig rig;  // returns while the opening waits
    BackgroundOpenedPlayback& p = *rig.playback;
    p.setVolume(0.5f);
    p.setRate(8);
    p.seek(3, 0);
    EXPECT_EQ(p.stream(), nullptr);
    EXPECT_EQ(p.rate(), 4);  // clamped as a stream clamps it
    EXPECT_EQ(p.currentTime(), 3);
    EXPECT_EQ(p.duration(), 0);
    // A time that is not a number is the start, as for the stream.
    p.seek(std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_EQ(p.currentTime(), 0);
    p.seek(3, 0);
    EXPECT_FALSE(p.isPlaying());
    // While paused the position holds; while playing it advances at the rate.
    spin(50);
    EXPECT_EQ(p.currentTime(), 3);
    p.setRate(2);
    p.play();
    EXPECT_TRUE(p.isPlaying());
    // 100 ms at rate 2 adds at least 0.2 s to the position of 3, giving 3.2. Only a lower bound is
    // checked, as the wait may last longer.
    spin(100);
    p.pause();
    const double paused = p.currentTime();
    EXPECT_GE(paused, 3.2);
    spin(50);
    EXPECT_EQ(p.currentTime(), paused);
    p.play();

    rig.release->release();
    ASSERT_TRUE(waitFor([&] { return p.isSettled(); }));
    ASSERT_NE(p.stream(), nullptr);
    EXPECT_EQ(rig.state->volume, 0.5f);
    EXPECT_EQ(rig.state->rate, 2);
    EXPECT_TRUE(rig.state->playing);
    // The stream gets one seek to the current position, not a replay of the earlier seeks to 3,
    // NaN and 3.
    ASSERT_EQ(rig.state->seeks.size(), 1);
    // The position kept advancing between the last play and the opening, so the target may lie
    // beyond the paused one.
    EXPECT_GE(rig.state->seeks[0], paused);
    // From now on the stream answers.
    p.seek(7, 0);
    EXPECT_EQ(rig.state->time, 7);
    EXPECT_EQ(p.currentTime(), 7);
}

TEST(BackgroundOpenedPlaybackTest, AStreamThatCannotOpenLeavesItSilent) {
    OpeningRig rig(true);
    rig.playback->play();
    EXPECT_TRUE(rig.playback->isPlaying());
    rig.release->release();
    // Settled means that the opening has ended, whether or not it gave a stream.
    ASSERT_TRUE(waitFor([&] { return rig.playback->isSettled(); }));
    EXPECT_EQ(rig.playback->stream(), nullptr);
    EXPECT_FALSE(rig.playback->isPlaying());
    rig.playback->play();
    rig.playback->seek(4, 0);
    EXPECT_FALSE(rig.playback->isPlaying());
}

// The stream is created after its owner is gone, so the worker's side has to free it. The earlier
// play request must not reach it.
TEST(BackgroundOpenedPlaybackTest, OneDroppedWhileItOpensFreesItsStreamOnceOpen) {
    OpeningRig rig;
    rig.playback->play();
    rig.playback.reset();
    rig.release->release();
    EXPECT_TRUE(waitFor([&] { return rig.state->freed == 1; }));
    EXPECT_FALSE(rig.state->playing);
}

// The loader always throws, so each sound has to come from the synthesizer. A sound is recognised
// by its sample rate and by the frame count of its style, not by its samples.
TEST(ClickSoundPlayerTest, SynthesisFallbacks) {
    auto state = std::make_shared<FakeState>();
    int opens = 0;
    ClickSoundPlayer player(
        [&] {
            ++opens;
            return std::make_unique<FakePlayback>(state);
        },
        [](const QString& path) -> PcmBuffer { throw Error(QStringLiteral("openFailed"), path); });
    const auto synthesised = [&](ClickSoundStyle style) {
        return !state->enqueued.isEmpty() &&
               state->enqueued.last().sampleRate == ClickSoundSynthesizer::kSampleRate &&
               state->enqueued.last().frameCount() == ClickSoundSynthesizer::bufferFrames(style);
    };
    player.playClick(0.5f, ClickSoundStyle::custom, std::nullopt);
    EXPECT_TRUE(synthesised(ClickSoundStyle::custom));
    player.playClick(0.5f, ClickSoundStyle::custom,
                     QUrl::fromLocalFile(QStringLiteral("/etc/hostname")));  // not audio
    EXPECT_TRUE(synthesised(ClickSoundStyle::custom));
    EXPECT_EQ(state->enqueued.size(), 2);
    // Keyboard styles borrow click sounds: soft uses soft, and mechanical uses typewriter.
    player.playKeyboard(0.5f, KeyboardSoundStyle::soft, std::nullopt);
    EXPECT_TRUE(synthesised(ClickSoundStyle::soft));
    player.playKeyboard(0.5f, KeyboardSoundStyle::mechanical, std::nullopt);
    EXPECT_TRUE(synthesised(ClickSoundStyle::typewriter));
    EXPECT_EQ(opens, 1);  // one stream for every sound
    player.stop();
    // The four synthesised sounds caused no stop of their own; the one counted is the explicit
    // call. File sounds, tested next, do stop the stream first.
    EXPECT_EQ(state->stops, 1);
}

TEST(ClickSoundPlayerTest, AFileSoundIsDecodedOnceAndReplacesWhatPlays) {
    auto state = std::make_shared<FakeState>();
    int loads = 0;
    ClickSoundPlayer player([&] { return std::make_unique<FakePlayback>(state); },
                            [&](const QString&) {
                                ++loads;
                                PcmBuffer b;
                                b.sampleRate = 48000;
                                // Samples at full level make each queued sample equal to the
                                // volume it was played at.
                                b.channels = {std::vector<float>(100, 1.0f)};
                                return b;
                            });
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/click.wav"));
    player.playClick(0.5f, ClickSoundStyle::custom, file);
    player.playClick(0.25f, ClickSoundStyle::custom, file);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(state->stops, 2);
    ASSERT_EQ(state->enqueued.size(), 2);
    // The volume is applied to the decoded sound afresh: 1.0 × 0.25 = 0.25. Scaling the kept
    // buffer in place would give 0.5 × 0.25 = 0.125.
    EXPECT_FLOAT_EQ(state->enqueued[1].channels[0][0], 0.25f);
}

TEST(ClickSoundPlayerTest, WithoutASoundServerNothingPlaysAndNothingIsReported) {
    int opens = 0;
    ClickSoundPlayer player([&]() -> std::unique_ptr<AudioPlayback> {
        ++opens;
        throw Error(QStringLiteral("connectFailed"), QStringLiteral("Connection refused"));
    });
    player.playClick(1, ClickSoundStyle::mouse, std::nullopt);
    player.playClick(1, ClickSoundStyle::mouse, std::nullopt);
    player.stop();
    // The failed opening is remembered: the second click does not try again, and neither the
    // clicks nor stop let the error out.
    EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace quillorbit
