#include "export/EffectSoundTrack.h"

#include "export/RenderTimeline.h"
#include "processing/audio/ClickSoundSynthesizer.h"

#include "export/ExportAudioFixtures.h"
#include "platform/MediaTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

namespace quillorbit {
namespace {

using namespace quillorbit::testing;
using Type = EditAction::EditType;
constexpr int kRate = EffectSoundTrack::kSampleRate;

class EffectSoundTrackTest : public ::testing::Test {
  protected:
    QDir dir() const { return QDir(dir_.path()); }
    QStringList leftovers() const { return dir().entryList({"clicks-*", "keys-*"}, QDir::Files); }
    QTemporaryDir dir_;
};

// Frame offsets where the decoded track is not silent, each run reported once.
std::vector<qint64> onsets(const std::vector<float>& s) {
    std::vector<qint64> out;
    qint64 lastLoud = -100000;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) > 1e-6f) {
            if (static_cast<qint64>(i) - lastLoud > 2000) {
                out.push_back(static_cast<qint64>(i));
            }
            lastLoud = static_cast<qint64>(i);
        }
    }
    return out;
}

TEST_F(EffectSoundTrackTest, ClickTrackIsDeterministicAndFollowsTheTimeline) {
    RecordingProject p = audioProject(dir(), 10);
    p.style.clickSoundStyle = ClickSoundStyle::trackpad;
    p.style.clickSoundVolume = 0.8f;
    // Clicks at 1 s, 1.05 s (debounced away), 2.5 s (inside the cut), 4 s (2× range from 3 s),
    // 6 s (inside a segment that turns click sounds off).
    writeClicks(p, {1.0, 1.05, 2.5, 4.0, 6.0});
    p.editActions = {editAction(Type::cut, 2, 3), editAction(Type::speedChange, 3, 5, 2.0)};
    EffectSegment quiet = effectSegment(5.5, 6.5);
    quiet.clickSound = EffectOverride::off;
    p.effectSegments = QList<EffectSegment>{quiet};
    const RenderTimeline timeline = RenderTimeline::make(p, 10);  // output 8 s

    const auto first = EffectSoundTrack::renderClickSoundTrack(p, timeline, dir_.path(), {});
    const auto second = EffectSoundTrack::renderClickSoundTrack(p, timeline, dir_.path(), {});
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(QFileInfo(first->path).fileName().startsWith("clicks-"));
    EXPECT_NE(first->path, second->path);
    const QJsonObject audio = streamOfType(ffprobe(first->path), "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "pcm_f32le");
    EXPECT_EQ(audio.value("sample_rate").toString(), "44100");
    EXPECT_EQ(audio.value("channels").toInt(), 1);
    const std::vector<float> a = decodeAudio(first->path);
    EXPECT_EQ(a, decodeAudio(second->path));
    ASSERT_EQ(a.size(), static_cast<size_t>(8 * kRate));
    // Output times: 1 s, and 4 s in source → 2 + (4 − 3) ÷ 2 = 2.5 s in output (a click's first
    // sample is 0, so it is heard from the next frame on).
    EXPECT_EQ(onsets(a), (std::vector<qint64>{kRate + 1, static_cast<qint64>(2.5 * kRate) + 1}));
    // Each instance is the synthesised trackpad click at the volume.
    const std::vector<float> click =
        ClickSoundSynthesizer::makeClickBuffer(0.8f, ClickSoundStyle::trackpad);
    for (int i = 0; i < 500; ++i) {
        ASSERT_NEAR(a[static_cast<size_t>(kRate + i)], click[static_cast<size_t>(i)], 1e-6) << i;
    }
    EXPECT_GT(rmsBetween(a, kRate, 1.0, 1.05), 0.01);
}

TEST_F(EffectSoundTrackTest, EffectTrackEdgesAndSaturation) {
    // A time at the very end lands on the last frame; times outside [0, D] are dropped; five
    // instances on the same frame are limited to 1.
    const auto path = EffectSoundTrack::renderEffectTrack(
        {-0.1, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0, 1.5}, 1.0, 1.0f, "clicks", std::nullopt, 0.07,
        ClickSoundStyle::typewriter, dir_.path(), {});
    ASSERT_TRUE(path);
    const std::vector<float> s = decodeAudio(path->path);
    ASSERT_EQ(s.size(), static_cast<size_t>(kRate));
    const std::vector<float> one =
        ClickSoundSynthesizer::makeClickBuffer(1, ClickSoundStyle::typewriter);
    float peak = 0;
    for (int i = 0; i < 3000; ++i) {
        const float five = std::clamp(5 * one[static_cast<size_t>(i)], -1.0f, 1.0f);
        EXPECT_NEAR(s[static_cast<size_t>(kRate / 2 + i)], five, 1e-5) << i;
        peak = std::max(peak, std::abs(s[static_cast<size_t>(kRate / 2 + i)]));
    }
    EXPECT_FLOAT_EQ(peak, 1.0f);  // saturated, not wrapped
    EXPECT_EQ(onsets(s), (std::vector<qint64>{kRate / 2 + 1}));
    // Nothing in range, or no usable duration: no track.
    EXPECT_FALSE(EffectSoundTrack::renderEffectTrack({2.0}, 1.0, 1, "keys", std::nullopt, 0.24,
                                                     ClickSoundStyle::soft, dir_.path(), {}));
    EXPECT_FALSE(EffectSoundTrack::renderEffectTrack({0.5}, 0, 1, "keys", std::nullopt, 0.24,
                                                     ClickSoundStyle::soft, dir_.path(), {}));
}

TEST_F(EffectSoundTrackTest, KeyTrackDebouncesPicksTheColumnAndCancels) {
    // Presses 0.03 s apart: only the first sounds; 0.035 s apart: both do.
    KeyPressEvent a;
    a.timestamp = 2.0;
    KeyPressEvent b = a;
    b.timestamp = 1.0;
    KeyPressEvent c = a;
    c.timestamp = 1.03;
    KeyPressEvent d = a;
    d.timestamp = 1.065;
    EXPECT_EQ(EffectSoundTrack::debouncedKeyTimes({a, b, c, d}), (QList<double>{1.0, 1.065, 2.0}));

    RecordingProject p = audioProject(dir(), 8);
    writeKeys(p, dir(), {1.0, 3.0});
    p.style.keyboardSoundVolume = 1.0f;
    const RenderTimeline timeline = RenderTimeline::make(p, 8);
    // "mechanical" and a custom style without a file use the typewriter column; "soft" its own.
    for (auto [style, column] :
         {std::pair{KeyboardSoundStyle::mechanical, ClickSoundStyle::typewriter},
          {KeyboardSoundStyle::custom, ClickSoundStyle::typewriter},
          {KeyboardSoundStyle::soft, ClickSoundStyle::soft}}) {
        p.style.keyboardSoundStyle = style;
        auto path = EffectSoundTrack::renderKeyboardSoundTrack(p, timeline, dir_.path(), {});
        ASSERT_TRUE(path);
        EXPECT_TRUE(QFileInfo(path->path).fileName().startsWith("keys-"));
        const std::vector<float> s = decodeAudio(path->path);
        const std::vector<float> click = ClickSoundSynthesizer::makeClickBuffer(1, column);
        EXPECT_NEAR(s[static_cast<size_t>(3 * kRate + 300)], click[300], 1e-6);
        letGo(path);
    }
    // Cancelled before the second chunk: the error passes and no file is left.
    struct Stop {};
    int chunks = 0;
    EXPECT_THROW(EffectSoundTrack::renderKeyboardSoundTrack(p, timeline, dir_.path(),
                                                            [&] {
                                                                if (++chunks == 2) {
                                                                    throw Stop{};
                                                                }
                                                            }),
                 Stop);
    EXPECT_EQ(chunks, 2);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
    // Without a key-events file there is no track.
    p.keyEventsFileURL.reset();
    EXPECT_FALSE(EffectSoundTrack::renderKeyboardSoundTrack(p, timeline, dir_.path(), {}));
}

}  // namespace
}  // namespace quillorbit
