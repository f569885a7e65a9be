/*
 * Checks gain curves and tempo stages by their numbers, and whole compositions by their sound. The
 * composition tests have ffmpeg make sine tones, place them as clips on tracks, write the mix to a
 * file, decode it again and measure level and pitch in time windows. The windows keep clear of
 * clip edges and gain changes, so encoder smear and stretcher transitions do not enter the
 * figures. The last test covers refused clips, a missing source and a caller that stops the
 * writing.
 */
#include "platform/audio/AudioComposition.h"
#include "platform/audio/AudioGainEnvelope.h"
#include "platform/audio/TempoStretcher.h"
#include "platform/base/Error.h"
#include "platform/media/MediaInfo.h"

#include "platform/MediaTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Each test gets a fresh fixture and so its own temporary folder, removed with its contents at the
// end; tests can therefore reuse names such as a.m4a.
class AudioCompositionTest : public ::testing::Test {
  protected:
    QString file(const QString& name) const { return dir_.filePath(name); }
    // A sine of `hz` at amplitude 0.5 lasting `seconds`, AAC in M4A at 44.1 kHz mono (so the
    // composition has to convert rate and channels).
    QString tone(const QString& name, double hz, double seconds) const {
        const QString path = file(name);
        ffmpeg({"-f", "lavfi", "-i",
                QStringLiteral("aevalsrc=0.5*sin(2*PI*%1*t):s=44100:d=%2").arg(hz).arg(seconds),
                "-c:a", "aac", "-b:a", "192k", path});
        return path;
    }
    QTemporaryDir dir_;
};

// The base gain 0.8 holds until the first event. At 0.5 s the 2 s ramp from 0 gives 0.25; from 1 s
// the second ramp rules, so 1.5 s gives 1 - 0.8 * 0.5 = 0.6. After a ramp ends its last value
// stays, hence 0.2 at 2.5 s.
TEST(AudioGainEnvelopeTest, StepsAndRampsFollowTheLatestStartedEvent) {
    AudioGainEnvelope e(0.8f);
    e.setVolume(1.0f, 0.0);
    e.setVolumeRamp(0.0f, 1.0f, 0.0, 2.0);  // same start, added later: wins
    e.setVolumeRamp(1.0f, 0.2f, 1.0, 1.0);  // starts inside the first ramp: takes over
    e.setVolume(0.5f, 3.0);
    e.setVolume(7.0f, 4.0);  // limited to 1
    struct Case {
        double t;
        float gain;
    } cases[] = {{-1, 0.8f},     {0, 0},      {0.5, 0.25f}, {1.0, 1.0f}, {1.5, 0.6f},
                 {1.99, 0.208f}, {2.5, 0.2f}, {3.0, 0.5f},  {5.0, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(e.valueAt(c.t), c.gain, 1e-3) << "t=" << c.t;
    }
    // Seven seconds of gains starting at frame -48000, so time t lies at index (t + 1) * 48000: t
    // = -1 is index 0 and t = 5 is 288000 of 336000. The block result has to agree with valueAt()
    // at each case's time.
    std::vector<float> gains(48000 * 7);
    e.fill(-48000, 48000, gains.data(), static_cast<std::int64_t>(gains.size()));
    for (const Case& c : cases) {
        const auto i = static_cast<size_t>(std::llround((c.t + 1) * 48000));
        EXPECT_NEAR(gains[i], e.valueAt(c.t), 1e-6) << "t=" << c.t;
    }
    EXPECT_FALSE(e.isUnity());
    EXPECT_TRUE(AudioGainEnvelope().isUnity());
}

TEST(TempoStretcherTest, ChainsStagesWithinHalfToDouble) {
    struct Case {
        double factor;
        std::vector<double> stages;
    } cases[] = {{1, {1}},          {4, {2, 2}}, {0.25, {0.5, 0.5}}, {3, {2, 1.5}},
                 {0.3, {0.5, 0.6}}, {2, {2}},    {0.5, {0.5}}};
    for (const Case& c : cases) {
        const auto stages = TempoStretcher::stageFactors(c.factor);
        ASSERT_EQ(stages.size(), c.stages.size()) << c.factor;
        for (size_t i = 0; i < stages.size(); ++i) {
            EXPECT_NEAR(stages[i], c.stages[i], 1e-12) << c.factor;
        }
    }
    EXPECT_TRUE(TempoStretcher::stageFactors(0).empty());
    EXPECT_THROW((void)TempoStretcher::create(48000, 2, -1), Error);
}

TEST_F(AudioCompositionTest, SpeedKeepsPitchAndGainScalesLevel) {
    const QString a = tone("a.m4a", 440, 4);
    AudioComposition comp;
    const int t = comp.addTrack();
    // 2 s at normal speed, then 2 s played at 4× (0.5 s) from 2 s on, and 1 s at 0.25× (4 s).
    comp.insertClip(t, {a, 0, 2, 0, 1});
    // A clip reads as source file, start in the source, length in the source, position in the
    // composition, speed. This one takes source seconds 2 to 4 and fills 2.0 to 2.5 s; the next
    // begins right there and runs to 6.5 s.
    comp.insertClip(t, {a, 2, 2, 2, 4});
    comp.insertClip(t, {a, 2, 1, 2.5, 0.25});
    comp.gain(t).setVolume(0.5f, 1.0);
    EXPECT_DOUBLE_EQ(comp.duration(), 6.5);
    const QString out = file("out.m4a");
    comp.writeM4a(out, -1);
    const MediaInfo info = MediaInfo::probe(out);
    EXPECT_EQ(info.audioSampleRate, 48000);
    EXPECT_EQ(info.audioChannelCount, 2);
    EXPECT_NEAR(info.duration, 6.5, 0.05);
    const auto left = channelOf(decodeAudio(out), 2, 0);
    const double full = rmsBetween(left, 48000, 0.2, 0.8);
    // A sine of amplitude 0.5 has an RMS of 0.5 / √2, about 0.354. The ratio below then isolates
    // the volume step at 1 s from any overall level error.
    EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(rmsBetween(left, 48000, 1.2, 1.8) / full, 0.5, 0.03);
    // One window in each clip. Were the speed change a plain resampling, the tone would come out
    // at 1760 Hz in the second and 110 Hz in the third.
    for (auto [from, to] : {std::pair{0.2, 0.8}, {2.1, 2.4}, {3.0, 6.0}}) {
        EXPECT_NEAR(dominantFrequency(left, 48000, from, to, 200, 1000, 5), 440, 10)
            << from << "-" << to;
    }
}

TEST_F(AudioCompositionTest, TracksMixGapsAreSilentAndLengthCutsOrPads) {
    const QString a = tone("a.m4a", 300, 2);
    const QString b = tone("b.m4a", 1200, 2);
    AudioComposition comp;
    comp.insertClip(comp.addTrack(), {a, 0, 1, 0, 1});
    comp.insertClip(comp.addTrack(), {b, 0, 1, 2, 1});
    const QString out = file("out.wav");
    // The clips end at 3 s, so the requested 4 s adds a second of silence. The mix also has a gap
    // from 1 to 2 s, where neither track has a clip.
    comp.writeWav(out, 4);
    const auto left = channelOf(decodeAudio(out), 2, 0);
    EXPECT_NEAR(double(left.size()) / 48000, 4.0, 1e-3);
    EXPECT_NEAR(dominantFrequency(left, 48000, 0.1, 0.9), 300, 10);
    EXPECT_LT(rmsBetween(left, 48000, 1.1, 1.9), 1e-3);
    EXPECT_NEAR(dominantFrequency(left, 48000, 2.1, 2.9), 1200, 10);
    EXPECT_LT(rmsBetween(left, 48000, 3.05, 4.0), 1e-3);
}

TEST_F(AudioCompositionTest, FailuresAndCancellationLeaveNoFile) {
    AudioComposition comp;
    const int t = comp.addTrack();
    EXPECT_THROW(comp.insertClip(t, {"x", 0, 0, 0, 1}), Error);
    EXPECT_THROW(comp.insertClip(t, {"x", 0, 1, 0, 0}), Error);
    EXPECT_THROW(comp.insertClip(3, {"x", 0, 1, 0, 1}), Error);
    // Inserting a clip does not look for its source; the missing file only shows when the
    // composition is written.
    comp.insertClip(t, {file("missing.m4a"), 0, 1, 0, 1});
    EXPECT_THROW(comp.writeM4a(file("o.m4a"), -1), Error);
    EXPECT_FALSE(QFileInfo::exists(file("o.m4a")));

    AudioComposition ok;
    ok.insertClip(ok.addTrack(), {tone("a.m4a", 440, 2), 0, 2, 0, 1});
    int blocks = 0;
    struct Stop {};
    // Throws on its third call, partway through the writing. Stop is unrelated to Error, so the
    // checks below also prove that the caller's exception comes through unchanged.
    auto check = [&] {
        if (++blocks == 3) {
            throw Stop{};
        }
    };
    EXPECT_THROW(ok.writeM4a(file("c.m4a"), -1, check), Stop);
    EXPECT_FALSE(QFileInfo::exists(file("c.m4a")));
    // The check compares for equality with 3, so without this reset the count would go on from 3
    // and the WAV run would never be stopped.
    blocks = 0;
    EXPECT_THROW(ok.writeWav(file("c.wav"), -1, check), Stop);
    EXPECT_FALSE(QFileInfo::exists(file("c.wav")));
}

}  // namespace
