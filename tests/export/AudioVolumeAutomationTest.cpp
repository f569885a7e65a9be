/*
 * Pins down how volume settings turn into gain over output time. Project edits and effect segments
 * become ranges on the output timeline, ranges become step points, and an AudioGainEnvelope loaded
 * with the result is sampled at chosen times. The background music test adds fades and caption
 * ducking, which apply only while the volume stays constant along the track. Edit actions are set
 * before the RenderTimeline that depends on them is built.
 */
#include "export/AudioVolumeAutomation.h"

#include "export/RenderTimeline.h"
#include "platform/audio/AudioGainEnvelope.h"

#include "export/ExportAudioFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace quillorbit {
namespace {

using namespace quillorbit::testing;
using Range = AudioVolumeRange;
using VolumePoint = AudioVolumePoint;
using Type = EditAction::EditType;

TEST(AudioVolumeAutomation, PointTables) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Times snap to the nearest 1/600 s: 1.0009 × 600 = 600.54 and 1.0021 × 600 = 601.26 both
    // become tick 601, so the later point wins. Sorting and snapping also let 0–2, 2.0005–4 and
    // 4–6 at 0.2 join into one range, while 1–1.0005 shrinks to nothing. Volumes are held within 0
    // to 1, and a NaN fallback counts as 0.
    struct Case {
        const char* name;
        QList<Range> ranges;
        float fallback;
        QList<VolumePoint> points;
    } cases[] = {
        {"abutting ranges", {{0, 2, 1}, {2, 5, 0.5f}}, 1, {{0, 1}, {2, 0.5f}, {5, 1}}},
        {"gap before a range", {{3, 5, 0.5f}}, 1, {{0, 1}, {3, 0.5f}, {5, 1}}},
        {"time on the 1/600 grid", {{1.0004, 2, 0.5f}}, 1, {{0, 1}, {1.0, 0.5f}, {2, 1}}},
        // The gap's fallback point and the next start land on the same 1/600 s tick.
        {"a point within 0.0001 s replaces the last",
         {{0, 1.0009, 0.3f}, {1.0021, 2, 0.6f}},
         1,
         {{0, 0.3f}, {601.0 / 600, 0.6f}, {2, 1}}},
        {"unsorted, empty and merging ranges",
         {{4, 6, 0.2f}, {0, 2, 0.2f}, {2, 2, 0.9f}, {2.0005, 4, 0.2f}},
         0.7f,
         {{0, 0.2f}, {6, 0.7f}}},
        {"fallback limited, tiny range skipped",
         {{1, 1.0005, 0.2f}, {2, 3, 2.0f}},
         nan,
         {{0, 0}, {2, 1}, {3, 0}}},
        {"negative start", {{-1, 1, 0.5f}}, 1, {{0, 0.5f}, {1, 1}}},
    };
    for (const Case& c : cases) {
        const QList<VolumePoint> got =
            AudioVolumeAutomation::volumeAutomationPoints(c.ranges, c.fallback);
        // Stops the test on a length mismatch, since the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.points.size()) << c.name;
        for (qsizetype i = 0; i < got.size(); ++i) {
            // The tolerance is far below one tick (about 0.00167 s), so an unsnapped time such as
            // 1.0004 fails.
            EXPECT_NEAR(got[i].time, c.points[i].time, 1e-9) << c.name << " " << i;
            EXPECT_FLOAT_EQ(got[i].volume, c.points[i].volume) << c.name << " " << i;
        }
    }
}

TEST(AudioVolumeAutomation, RangesFollowEffectSegmentsAlongTheTimeline) {
    QTemporaryDir dir;
    RecordingProject p = audioProject(QDir(dir.path()), 10);
    p.style.sourceAudioVolume = 0.8f;
    const auto source = [](const StylePreset& s) { return s.sourceAudioVolume; };
    // No segments: one range over the output at the style's volume.
    EXPECT_EQ(AudioVolumeAutomation::volumeAutomation(p, RenderTimeline::make(p, 10), 0.8f, source),
              (QList<Range>{{0, 10, 0.8f}}));
    // A cut [6, 7], a 2× range [8, 10] and a segment muting the recording over [2, 4].
    p.editActions = {editAction(Type::cut, 6, 7), editAction(Type::speedChange, 8, 10, 2.0)};
    EffectSegment mute = effectSegment(2, 4);
    mute.sourceAudioVolume = 0;
    p.effectSegments = QList<EffectSegment>{mute};
    // Built again because the edits shorten the output: 10 s less the 1 s cut, less 1 s saved by
    // playing 8–10 at 2×, leaves 8 s.
    const RenderTimeline timeline = RenderTimeline::make(p, 10);
    EXPECT_EQ(AudioVolumeAutomation::volumeAutomation(p, timeline, 0.8f, source),
              (QList<Range>{{0, 2, 0.8f}, {2, 4, 0}, {4, 8, 0.8f}}));
    EXPECT_FALSE(AudioVolumeAutomation::isConstantAutomation(
        AudioVolumeAutomation::volumeAutomation(p, timeline, 0.8f, source), 0.8f, 8));
    // Ends that miss the track's by 0.0005 s still count as covering it; the next case falls 0.01
    // s short and does not.
    EXPECT_TRUE(AudioVolumeAutomation::isConstantAutomation({{0.0005, 7.9995, 0.8f}}, 0.8f, 8));
    EXPECT_FALSE(AudioVolumeAutomation::isConstantAutomation({{0, 7.99, 0.8f}}, 0.8f, 8));
    // Stepped into a gain: the muted part is silent.
    AudioGainEnvelope gain;
    // The last argument is the gain outside the ranges, which is why 8.5 s, past the 8 s output,
    // reads 1.
    AudioVolumeAutomation::applyVolumeAutomation(
        AudioVolumeAutomation::volumeAutomation(p, timeline, 0.8f, source), gain, 1);
    EXPECT_FLOAT_EQ(gain.valueAt(1), 0.8f);
    EXPECT_FLOAT_EQ(gain.valueAt(3), 0);
    EXPECT_FLOAT_EQ(gain.valueAt(7), 0.8f);
    EXPECT_FLOAT_EQ(gain.valueAt(8.5), 1);
}

TEST(AudioVolumeAutomation, MusicFadesAndDucksUnderCaptionsOnlyWhenConstant) {
    QTemporaryDir dir;
    RecordingProject p = audioProject(QDir(dir.path()), 20);
    p.style.backgroundMusicVolume = 0.5f;
    p.style.backgroundMusicFadeIn = 0.6;
    p.style.backgroundMusicFadeOut = 1.0;
    p.style.backgroundMusicDuckingEnabled = true;
    p.style.backgroundMusicDuckingVolume = 0.1f;
    // A caption 5–7 s, one that starts inside the cut [10, 12], and two 0.1 s apart whose dips
    // overlap (source 14.5–15 and 15.1–16, output 12.5–13 and 13.1–14).
    writeCaptions(p, QDir(dir.path()), {{5, 7}, {11, 14}, {14.5, 15}, {15.1, 16}});
    p.editActions = {editAction(Type::cut, 10, 12)};
    const RenderTimeline timeline = RenderTimeline::make(p, 20);
    AudioGainEnvelope gain;
    AudioVolumeAutomation::configureBackgroundMusicMix(gain, p, timeline, 18);
    // Halfway through the 0.6 s fade-in the gain is 0.5 × 0.5 = 0.25, and the same at 17.5 in the
    // fade-out over 17–18. The dip for the caption at 5–7 s ramps over 0.12 s before and 0.18 s
    // after, so 4.94 and 7.09 read 0.3, midway between 0.5 and 0.1. The 11.0 row shows that the
    // caption starting inside the cut causes no dip.
    struct Case {
        double t;
        float gain;
    } cases[] = {{0, 0},       {0.3, 0.25f}, {0.6, 0.5f},   {4.8, 0.5f},  {4.88, 0.5f},
                 {4.94, 0.3f}, {5.0, 0.1f},  {6.0, 0.1f},   {7.09, 0.3f}, {7.18, 0.5f},
                 {11.0, 0.5f}, {16.5, 0.5f}, {17.5, 0.25f}, {18.0, 0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(gain.valueAt(c.t), c.gain, 0.01) << "t=" << c.t;
    }
    // A fade longer than the track ramps over the track; ducking at the music's own volume
    // is no ducking.
    p.style.backgroundMusicFadeIn = 0.6;
    p.style.backgroundMusicFadeOut = 0;
    p.style.backgroundMusicDuckingVolume = 0.5f;
    AudioGainEnvelope shortGain;
    AudioVolumeAutomation::configureBackgroundMusicMix(shortGain, p, timeline, 0.4);
    EXPECT_NEAR(shortGain.valueAt(0.2), 0.25f, 0.01);
    EXPECT_NEAR(shortGain.valueAt(6.0), 0.5f, 1e-6);
    // A segment that turns the music off: steps, no fade, no ducking.
    EffectSegment quiet = effectSegment(2, 4);
    quiet.music = EffectOverride::off;
    p.effectSegments = QList<EffectSegment>{quiet};
    // Ducking differs from the music volume again and the 0.6 s fade-in is still set, so reading
    // 0.5 at 0 s and at 6 s, inside the caption at 5–7, proves that neither is applied.
    p.style.backgroundMusicDuckingVolume = 0.1f;
    AudioGainEnvelope stepped;
    AudioVolumeAutomation::configureBackgroundMusicMix(stepped, p, timeline, 18);
    EXPECT_FLOAT_EQ(stepped.valueAt(0), 0.5f);
    EXPECT_FLOAT_EQ(stepped.valueAt(3), 0);
    EXPECT_FLOAT_EQ(stepped.valueAt(6), 0.5f);
}

}  // namespace
}  // namespace quillorbit
