/*
 * Tests two calculations behind the timeline: the mapper that turns raw loudness values into bars
 * spread over the timeline, and the sampler that thins key presses to what fits the width. Inputs
 * are chosen so that results can be worked out by hand: a ramp whose value equals time over audio
 * length, and presses at known times. Both return their result directly, so no event loop is
 * needed.
 */
#include "ui/timeline/TimelineEventSampler.h"
#include "ui/timeline/WaveformTimelineMapper.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillorbit {
namespace {

EditAction action(EditAction::EditType type, double start, double end) {
    EditAction a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.startTime = start;
    a.endTime = end;
    return a;
}

// Raw values rising linearly from 0 to 1 over the audio: value = time / audio length.
QList<float> ramp(int n) {
    // Needs n of at least 2: with 1 the division is 0 / 0.
    QList<float> raw;
    for (int i = 0; i < n; ++i) {
        raw.append(static_cast<float>(i) / static_cast<float>(n - 1));
    }
    return raw;
}

TEST(WaveformTimelineMapper, EmptyForUnusableInput) {
    const double inf = std::numeric_limits<double>::infinity();
    const WaveformTimelineMapper::Options good{10, 10, 4, {}, false, false};
    EXPECT_EQ(WaveformTimelineMapper::map({}, good).size(), 0);
    // The raw value and bar count stay good here, so the durations alone must give the empty
    // result. Ordering comparisons with NaN are false, so a check such as `<= 0` would let it
    // through.
    for (auto [timeline, audio] :
         {std::pair{0.0, 10.0}, {10.0, inf}, {10.0, std::nan("")}, {-1.0, 10.0}}) {
        auto o = good;
        o.timelineDuration = timeline;
        o.audioDuration = audio;
        EXPECT_TRUE(WaveformTimelineMapper::map({0.5F}, o).isEmpty()) << timeline << " " << audio;
    }
}

struct BarCase {
    const char* name;
    WaveformTimelineMapper::Options options;
    qsizetype bar;
    float expected;
};

TEST(WaveformTimelineMapper, BarsFollowTheTimelineCutsAndLoops) {
    using T = EditAction::EditType;
    const QList<EditAction> cut{action(T::cut, 10, 20)};
    const QList<EditAction> speed{action(T::speedChange, 0, 100)};
    // 101 bars over 100 s: bar i sits at i seconds. The raw ramp covers the audio length.
    const BarCase cases[] = {
        {"cut start is silent", {100, 100, 101, cut, false, true}, 10, 0.0F},
        {"cut end is not", {100, 100, 101, cut, false, true}, 20, 0.2F},
        {"cuts ignored unless asked", {100, 100, 101, cut, false, false}, 15, 0.15F},
        {"speed edits ignored", {100, 100, 101, speed, false, true}, 50, 0.5F},
        {"loop wraps", {100, 30, 101, {}, true, false}, 75, 0.5F},
        {"no loop: exactly at the end", {100, 30, 101, {}, false, false}, 30, 1.0F},
        {"no loop: after the end", {100, 30, 101, {}, false, false}, 31, 0.0F},
    };
    // A cut holds its start but not its end, so bar 10 is silent and bar 20 is not. With 30 s of
    // audio, bar 75 wraps to 75 - 60 = 15 s, half the ramp; unlooped, bar 30 still reads the last
    // value and bar 31 nothing.
    const QList<float> raw = ramp(31);
    for (const auto& c : cases) {
        const QList<float> bars = WaveformTimelineMapper::map(raw, c.options);
        ASSERT_EQ(bars.size(), 101) << c.name;
        EXPECT_NEAR(bars[c.bar], c.expected, 1e-5) << c.name;
    }
}

TEST(WaveformTimelineMapper, BarCountsAndInterpolation) {
    WaveformTimelineMapper::Options o{96, 96, 0, {}, false, false};
    EXPECT_EQ(WaveformTimelineMapper::map(ramp(97), o), QList<float>{0.0F});
    // The first and last bars sit on the two ends, so bar i lies at i / 959 of the length and bar
    // 959 reads the last raw value.
    o.barCount = 960;
    const QList<float> bars = WaveformTimelineMapper::map(ramp(97), o);
    ASSERT_EQ(bars.size(), 960);
    EXPECT_FLOAT_EQ(bars[959], 1.0F);
    EXPECT_NEAR(bars[480], 480.0 / 959.0, 1e-5);
    // Raw 0 and 1 over 2 s: 0.25 at 0.5 s, 0.5 at 1 s, 1 from 2 s on (bars every 0.5 s).
    const QList<float> two = WaveformTimelineMapper::map({0.0F, 1.0F}, {2, 2, 5, {}, false, false});
    EXPECT_EQ(two, (QList<float>{0.0F, 0.25F, 0.5F, 0.75F, 1.0F}));
    // A single raw value everywhere within the audio.
    EXPECT_EQ(WaveformTimelineMapper::map({0.7F}, {4, 4, 3, {}, false, false}),
              (QList<float>{0.7F, 0.7F, 0.7F}));
    // Absurd bar counts are capped.
    o.barCount = std::numeric_limits<qsizetype>::max();
    EXPECT_EQ(WaveformTimelineMapper::map({0.1F}, o).size(), WaveformTimelineMapper::kMaxBars);
}

KeyPressEvent press(double t, const QString& text = QStringLiteral("a")) {
    KeyPressEvent e;
    e.id = QUuid::createUuid();
    e.timestamp = t;
    e.displayString = text;
    return e;
}

QList<double> times(const QList<KeyPressEvent>& events) {
    QList<double> result;
    for (const auto& e : events) {
        result.append(e.timestamp);
    }
    return result;
}

TEST(TimelineEventSampler, ShowsAllThatFitElseTheFirstOfEachBucket) {
    EXPECT_TRUE(TimelineEventSampler::sampleKeyEvents({}, 10, 1000, 28).isEmpty());
    // 10 presses in 35 buckets: all, sorted.
    QList<KeyPressEvent> ten;
    // Added latest first, so the result also shows the sorting.
    for (int i = 9; i >= 0; --i) {
        ten.append(press(i));
    }
    EXPECT_EQ(times(TimelineEventSampler::sampleKeyEvents(ten, 10, 1000, 28)),
              (QList<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // 4 buckets over 4 s (112 points): 0.1 and 0.5 share bucket 0; equal times keep list order.
    const KeyPressEvent first = press(2.5, QStringLiteral("first"));
    const KeyPressEvent second = press(2.5, QStringLiteral("second"));
    // Six presses for four one-second buckets. Times outside the 4 s go to the nearest end bucket:
    // -3 joins 0.1 and 0.5 in bucket 0 and comes first, 99 is alone in bucket 3, and bucket 1
    // stays empty, so three are shown.
    const QList<KeyPressEvent> dense{press(0.5), press(0.1), first, second, press(-3), press(99)};
    const QList<KeyPressEvent> shown = TimelineEventSampler::sampleKeyEvents(dense, 4, 112, 28);
    EXPECT_EQ(times(shown), (QList<double>{-3, 2.5, 99}));
    EXPECT_EQ(shown[1].displayString, "first");
    // Duration 0: everything from 0.001 s on falls into the last bucket.
    EXPECT_EQ(
        times(TimelineEventSampler::sampleKeyEvents({press(0), press(1), press(2)}, 0, 56, 28)),
        (QList<double>{0, 1}));
    // 0.5 / 0.2 would give two buckets, so a spacing this small is not taken as it stands. 1e300 /
    // 28 fits no integer type, so the cap has to apply before any conversion.
    EXPECT_EQ(TimelineEventSampler::bucketCount(0.5, 0.2), 1);
    EXPECT_EQ(TimelineEventSampler::bucketCount(1e300, 28), KeyPressEvent::kMaxEvents);
}

}  // namespace
}  // namespace quillorbit
