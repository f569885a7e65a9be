/*
 * Checks how zoom segments on a timeline become one affine transform and one visible source
 * rectangle per frame. A frame outside the segments gets the centred fit, a frame inside one gets
 * its padded rectangle, and the transitions blend the two. The expected numbers are worked out by
 * hand from the sizes, while the segment search with precomputed reaches is compared with the
 * plain search. The remaining tests cover the limits on input values, keyframes, portrait output
 * and the lookup of a finished transform by time.
 */
#include "processing/zoom/ZoomTransformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillorbit {
namespace {

constexpr double kEps = 1e-9;

// Both transitions have zero length, so a time inside the segment gives the held zoom unless a
// test sets durations itself. Linear easing makes half of a transition's time equal half of its
// progress.
ZoomSegment segment(double start, double end, Rect rect, double padding = 0,
                    ZoomSource source = ZoomSource::manual) {
    ZoomSegment s;
    s.startTime = start;
    s.endTime = end;
    s.zoomRect = rect;
    s.focusPadding = padding;
    s.zoomInDuration = 0;
    s.zoomOutDuration = 0;
    s.easingFunction = EasingType::linear;
    s.source = source;
    return s;
}

// The same k is expected on both axes and b and c must be exactly zero: a zoom scales evenly and
// never rotates or shears. The translations are in pixels and can exceed a thousand, hence their
// looser tolerance.
void expectTransform(const AffineTransform& t, double k, double tx, double ty) {
    EXPECT_NEAR(t.a, k, kEps);
    EXPECT_EQ(t.b, 0);
    EXPECT_EQ(t.c, 0);
    EXPECT_NEAR(t.d, k, kEps);
    EXPECT_NEAR(t.tx, tx, 1e-6);
    EXPECT_NEAR(t.ty, ty, 1e-6);
}

void expectZoomRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x(), x, 1e-6);
    EXPECT_NEAR(r.y(), y, 1e-6);
    EXPECT_NEAR(r.width(), w, 1e-6);
    EXPECT_NEAR(r.height(), h, 1e-6);
}

// The source is 16:10 and the output 16:9, so the fit is bound by height: 1080 / 1800 = 0.6. The
// picture is then 1728 wide, which leaves (1920 - 1728) / 2 = 96 pixels on either side.
const Size kSourceSize{2880, 1800};
const Size kOutput{1920, 1080};

TEST(ZoomTransformerTest, FramesWithoutSegmentUseTheCentredFit) {
    const auto list = ZoomTransformer().generateTransforms({}, kSourceSize, kOutput, 0.1, 30,
                                                           Orientation::landscape);
    ASSERT_EQ(list.size(), 3);
    for (const FrameTransform& f : list) {
        expectTransform(f.transform, 0.6, 96, 0);
        expectZoomRect(f.sourceRect, 0, 0, 2880, 1800);
        EXPECT_NEAR(f.scale, 0.6, kEps);
        EXPECT_FALSE(f.isTransitioning);
    }
    EXPECT_NEAR(list[2].timestamp, 2.0 / 30, kEps);
}

// Padding is a share of the rectangle's own size added on each side: 960 + 2 × 96 = 1152 wide from
// x = 1000 - 96 = 904, and 540 + 2 × 54 = 648 high from y = 546. That is again 16:9, so it fills
// the output, and tx is -904 × 1920 / 1152.
TEST(ZoomTransformerTest, HeldSegmentShowsThePaddedRectangleCentred) {
    const ZoomSegment s = segment(0, 10, {1000, 600, 960, 540}, 0.1);
    const FrameTransform f = ZoomTransformer::calculateTransform(s, 5, kSourceSize, kOutput);
    expectTransform(f.transform, 1920.0 / 1152, -1506.6666666667, -910);
    expectZoomRect(f.sourceRect, 904, 546, 1152, 648);
    EXPECT_NEAR(f.scale, 1920.0 / 1152, kEps);
    EXPECT_FALSE(f.isTransitioning);
    // Progress counts only within a transition; a fully zoomed, held frame reports 0, not 1.
    EXPECT_EQ(f.transitionProgress, 0);
}

TEST(ZoomTransformerTest, TransitionsBlendBetweenFitAndZoom) {
    ZoomSegment s = segment(2, 6, {1000, 600, 960, 540}, 0.1);
    s.zoomInDuration = 0.5;
    s.zoomOutDuration = 0.5;
    const FrameTransform held = ZoomTransformer::calculateTransform(s, 4, kSourceSize, kOutput);
    const AffineTransform base = ZoomTransformer::fitTransform(kSourceSize, kOutput);
    struct Case {
        double time;
        double progress;
    };
    // The segment runs from 2 to 6 with half-second transitions, so 2.25 is halfway in and 5.75
    // halfway out. Both have to give the same blend.
    for (const Case c : {Case{2.25, 0.5}, Case{5.75, 0.5}}) {
        SCOPED_TRACE(c.time);
        const FrameTransform f =
            ZoomTransformer::calculateTransform(s, c.time, kSourceSize, kOutput);
        EXPECT_TRUE(f.isTransitioning);
        EXPECT_NEAR(f.transitionProgress, c.progress, kEps);
        expectTransform(f.transform, (base.a + held.transform.a) / 2,
                        (base.tx + held.transform.tx) / 2, (base.ty + held.transform.ty) / 2);
        // The rectangle is blended on its own, not derived from the blended transform: it is 2016
        // wide here, while 1920 divided by the blended scale of about 1.133 would give about 1694.
        expectZoomRect(f.sourceRect, (0 + 904) / 2.0, (0 + 546) / 2.0, (2880 + 1152) / 2.0,
                       (1800 + 648) / 2.0);
        EXPECT_NEAR(f.scale, f.transform.a, kEps);
    }
    EXPECT_FALSE(held.isTransitioning);
}

// 0.55 + 0.45 asks for 1 s in a segment of 0.6 s, so both lengths are multiplied by 0.6 and keep
// their ratio. A negative length counts as 0 before the sum is compared, and a segment without
// duration has no transitions.
TEST(ZoomTransformerTest, TransitionLengthsShrinkTogetherToFitTheSegment) {
    ZoomSegment s = segment(1, 1.6, {0, 0, 100, 100});
    s.zoomInDuration = 0.55;
    s.zoomOutDuration = 0.45;
    auto d = ZoomTransformer::normalizedTransitionDurations(s);
    EXPECT_NEAR(d.zoomIn, 0.33, kEps);
    EXPECT_NEAR(d.zoomOut, 0.27, kEps);
    s.zoomInDuration = -1;
    s.zoomOutDuration = 0.2;
    d = ZoomTransformer::normalizedTransitionDurations(s);
    EXPECT_EQ(d.zoomIn, 0);
    EXPECT_NEAR(d.zoomOut, 0.2, kEps);
    s.endTime = s.startTime;
    d = ZoomTransformer::normalizedTransitionDurations(s);
    EXPECT_EQ(d.zoomIn, 0);
    EXPECT_EQ(d.zoomOut, 0);
}

TEST(ZoomTransformerTest, NormalizingReplacesNearlyWholeAndEmptyRectangles) {
    const Rect bounds{0, 0, 2880, 1800};
    // 80 % of the area: 0.56 of each side around the same centre.
    expectZoomRect(ZoomTransformer::normalizeZoomRect({140, 100, 2600, 1600}, bounds),
                   1440 - 1612.8 / 2, 900 - 504, 1612.8, 1008);
    // A rectangle without area stands for the whole source, which is then normalised.
    expectZoomRect(ZoomTransformer::normalizeZoomRect({10, 10, 0, 50}, bounds), 1440 - 1612.8 / 2,
                   900 - 504, 1612.8, 1008);
    // Small rectangles pass; those reaching outside are moved in.
    expectZoomRect(ZoomTransformer::normalizeZoomRect({-50, 1700, 400, 300}, bounds), 0, 1500, 400,
                   300);
    // Clamping cuts the size before it moves the rectangle: 4000 becomes 2880, which fits only at
    // x = 0, so the left edge moves from 100 to 0.
    expectZoomRect(ZoomTransformer::clampRect({100, 100, 4000, 100}, bounds), 0, 100, 2880, 100);
}

TEST(ZoomTransformerTest, FocusPaddingIsLimited) {
    const Rect r{1000, 600, 480, 270};
    struct Case {
        double given;
        double used;
    };
    // Each padding must act just like its limit, so exact equality is expected: once limited, both
    // calls compute with the same numbers.
    for (const Case c : {Case{0.3, 0.16}, Case{-0.2, 0}}) {
        SCOPED_TRACE(c.given);
        const auto got =
            ZoomTransformer::calculateTransform(segment(0, 5, r, c.given), 1, kSourceSize, kOutput);
        const auto want =
            ZoomTransformer::calculateTransform(segment(0, 5, r, c.used), 1, kSourceSize, kOutput);
        EXPECT_EQ(got.transform, want.transform);
    }
}

// A started frame counts as a whole one: 10.01 s at 30 fps is 300.3, hence 301. A rate that is
// zero, negative or not a number falls back to 60 fps, whereas a duration that is not finite or
// not positive gives an empty list.
TEST(ZoomTransformerTest, FrameCountFollowsRateAndDuration) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double duration;
        double fps;
        qsizetype frames;
    };
    for (const Case c : {Case{10.01, 30, 301}, Case{1, 0, 60}, Case{1, nan, 60}, Case{1, -5, 60},
                         Case{nan, 30, 0}, Case{inf, 30, 0}, Case{-1, 30, 0}, Case{0, 30, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.duration << " s at " << c.fps);
        EXPECT_EQ(ZoomTransformer()
                      .generateTransforms({}, kSourceSize, kOutput, c.duration, c.fps,
                                          Orientation::landscape)
                      .size(),
                  c.frames);
    }
}

// Both segments cover time 3 and the one starting at 2 wins; by time 5 it has ended and the longer
// one shows again.
TEST(ZoomTransformerTest, LaterStartingSegmentWinsWhereSegmentsOverlap) {
    const ZoomSegment a = segment(0, 10, {0, 0, 100, 100});
    const ZoomSegment b = segment(2, 4, {500, 500, 100, 100});
    const QList<ZoomSegment> sorted{a, b};
    EXPECT_EQ(ZoomTransformer::findSegment(3, sorted)->zoomRect, b.zoomRect);
    EXPECT_EQ(ZoomTransformer::findSegment(5, sorted)->zoomRect, a.zoomRect);
    EXPECT_FALSE(ZoomTransformer::findSegment(11, sorted).has_value());
    EXPECT_FALSE(ZoomTransformer::findSegment(-1, sorted).has_value());
    // The search that stops where nothing earlier lasts long enough finds the same: a long
    // segment under short ones, gaps, a segment inside another, equal starts.
    const QList<ZoomSegment> layered{
        segment(0, 10, {0, 0, 100, 100}),    segment(1, 2, {100, 0, 100, 100}),
        segment(3, 4, {200, 0, 100, 100}),   segment(12, 13, {300, 0, 100, 100}),
        segment(14, 20, {400, 0, 100, 100}), segment(14, 15, {500, 0, 100, 100}),
        segment(16, 17, {600, 0, 100, 100}), segment(25, 26, {700, 0, 100, 100})};
    const std::vector<double> reach = ZoomTransformer::reaches(layered);
    // Quarter steps are exact in binary, so the loop lands precisely on every start and end. Each
    // segment has its own rectangle, which therefore tells which one was found, also at 14 where
    // two start together.
    for (double t = -1; t <= 27; t += 0.25) {
        SCOPED_TRACE(t);
        const auto scanned = ZoomTransformer::findSegment(t, layered);
        const auto stopped = ZoomTransformer::findSegment(t, layered, reach);
        ASSERT_EQ(scanned.has_value(), stopped.has_value());
        if (scanned) {
            EXPECT_EQ(scanned->zoomRect, stopped->zoomRect);
        }
    }
    // At 9 the search has to go back past two short segments that have ended to the one lasting
    // until 10. At 18 it likewise passes those ending at 17 and 15 to reach the one lasting until
    // 20.
    EXPECT_EQ(ZoomTransformer::findSegment(9, layered, reach)->zoomRect, layered[0].zoomRect);
    EXPECT_EQ(ZoomTransformer::findSegment(18, layered, reach)->zoomRect, layered[4].zoomRect);
    EXPECT_FALSE(ZoomTransformer::findSegment(11, layered, reach).has_value());
    // Unsorted input is sorted first: the same answer either way.
    const auto list = ZoomTransformer().generateTransforms({b, a}, kSourceSize, kOutput, 4, 1,
                                                           Orientation::landscape);
    // At 1 fps, entry 3 is the frame at 3 s, inside the overlap.
    EXPECT_EQ(list[3].transform,
              ZoomTransformer::calculateTransform(b, 3, kSourceSize, kOutput).transform);
}

// The output is turned to 1080 × 1920 before fitting. The width then decides the scale, 1080 /
// 1920 = 0.5625, and the picture, 607.5 high, is centred vertically.
TEST(ZoomTransformerTest, PortraitComputesForTheTurnedOutput) {
    const auto list = ZoomTransformer().generateTransforms({}, {1920, 1080}, {1920, 1080}, 1, 1,
                                                           Orientation::portrait);
    ASSERT_EQ(list.size(), 1);
    expectTransform(list[0].transform, 0.5625, 0, (1920 - 0.5625 * 1080) / 2);
}

TEST(ZoomTransformerTest, KeyframesAreInterpolatedWithTheEasing) {
    ZoomSegment s = segment(0, 5, {0, 0, 10, 10}, 0, ZoomSource::automatic);
    s.easingFunction = EasingType::easeInOut;
    // The later keyframe comes first on purpose of the check: the result must not depend on list
    // order. Time 2 is midway between them, where the symmetric easing gives one half and so the
    // plain average; before the first and after the last keyframe the nearest one holds.
    s.keyframes = QList<ZoomKeyframe>{{3, {400, 200, 800, 400}}, {1, {200, 100, 400, 200}}};
    expectZoomRect(ZoomTransformer::zoomRect(s, 2), 300, 150, 600, 300);
    expectZoomRect(ZoomTransformer::zoomRect(s, 0.5), 200, 100, 400, 200);
    expectZoomRect(ZoomTransformer::zoomRect(s, 4), 400, 200, 800, 400);
    // Keyframes count only for automatic segments; a manual one keeps its own rectangle even when
    // keyframes are present.
    s.source = ZoomSource::manual;
    expectZoomRect(ZoomTransformer::zoomRect(s, 2), 0, 0, 10, 10);
}

TEST(ZoomTransformerTest, LookupTakesTheLastTransformAtOrBeforeTheTime) {
    QList<FrameTransform> list;
    for (int i = 0; i < 3; ++i) {
        FrameTransform f;
        f.timestamp = i * 0.5;
        // Scales start at 2 so that no entry can be mistaken for the scale of 1 that an empty list
        // gives.
        f.scale = i + 2;
        list.append(f);
    }
    struct Case {
        double time;
        double scale;
    };
    // A time before the first entry takes the first, and one past the end takes the last.
    for (const Case c : {Case{-1, 2}, Case{0, 2}, Case{0.49, 2}, Case{0.5, 3}, Case{9, 4}}) {
        EXPECT_EQ(FrameTransform::at(list, c.time).scale, c.scale) << c.time;
    }
    EXPECT_TRUE(FrameTransform::at({}, 1).transform.isIdentity());
    EXPECT_EQ(FrameTransform::at({}, 1).scale, 1);
}

}  // namespace
}  // namespace quillorbit
