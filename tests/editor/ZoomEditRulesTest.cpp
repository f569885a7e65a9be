/*
 * Checks the arithmetic that places zooms in a recording: their rectangle within the source, their
 * start and end within the project, and the lengths of their transitions. It also covers picking
 * the cursor sample nearest to a time, and the values used when a project's size or duration is
 * unusable. The rules are called directly with plain values, mostly from small tables whose
 * entries sit at or just past a limit.
 */
#include "editor/EditorProjectMetrics.h"
#include "editor/ZoomEditRules.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

const Size kSource{1920, 1080};

// Expected values are written to two decimals, so exact comparison would fail.
void expectRectNear(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x(), want.x(), 0.01);
    EXPECT_NEAR(got.y(), want.y(), 0.01);
    EXPECT_NEAR(got.width(), want.width(), 0.01);
    EXPECT_NEAR(got.height(), want.height(), 0.01);
}

// The rectangle is centred on the point: 960 − 727.27 / 2 = 596.36. In the low source, a height of
// 140 gives a width of 140 × 16 / 9 = 248.89 and a left edge of 500 − 124.44 = 375.56, while the
// height itself is cut to 100.
TEST(ZoomEditRulesTest, ManualRectangleFollowsTheZoomScaleAndStaysInside) {
    // 1920 / 2 / (2 × 0.16 + 1) = 727.27 wide, 16:9.
    expectRectNear(ZoomEditRules::manualZoomRect({960, 540}, kSource, 0.16, 2),
                   Rect(596.36, 335.45, 727.27, 409.09));
    // Near the corner the same rectangle is moved to the origin, not shrunk.
    expectRectNear(ZoomEditRules::manualZoomRect({100, 100}, kSource, 0.16, 2),
                   Rect(0, 0, 727.27, 409.09));
    // A scale below 1.1 counts as 1.1.
    EXPECT_EQ(ZoomEditRules::manualZoomRect({960, 540}, kSource, 0.16, 1.0),
              ZoomEditRules::manualZoomRect({960, 540}, kSource, 0.16, 1.1));
    // A low source: the height rule (at least 140 high) takes over, and the source bounds it.
    expectRectNear(ZoomEditRules::manualZoomRect({500, 50}, {1000, 100}, 0, 2),
                   Rect(375.56, 0, 248.89, 100));
}

TEST(ZoomEditRulesTest, ClampKeepsAMinimumSizeAndMovesInside) {
    // Size is limited first, to between 50 and the source's own size, and the position is then
    // shifted to fit. A left edge of 1900 with width 100 becomes 1920 − 100 = 1820.
    const struct {
        Rect requested;
        Rect expected;
    } cases[] = {
        {Rect(100, 100, 10, 10), Rect(100, 100, 50, 50)},
        {Rect(300, 10, 4000, 200), Rect(0, 10, 1920, 200)},
        {Rect(1900, 1070, 100, 100), Rect(1820, 980, 100, 100)},
        {Rect(-30, -5, 200, 2000), Rect(0, 0, 200, 1080)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomEditRules::clampedZoomRect(c.requested, kSource), c.expected);
    }
}

TEST(ZoomEditRulesTest, NewZoomTimesAndTransitions) {
    // A zoom runs from 0.55 s before the given time to 1.25 s after it, cut to the project: 0.3
    // gives −0.25, raised to 0, and 1.55. At 9.5 below, the end of 10.75 is cut to 10.
    const ZoomSegment early = ZoomEditRules::zoomAt(0.3, {960, 540}, kSource, 1.45, 10);
    EXPECT_EQ(early.startTime, 0);
    EXPECT_DOUBLE_EQ(early.endTime, 1.55);
    EXPECT_EQ(early.source, ZoomSource::manual);
    EXPECT_EQ(early.focusPadding, 0.16);
    EXPECT_EQ(early.zoomInDuration, 0.55);
    EXPECT_EQ(early.zoomOutDuration, 0.45);
    EXPECT_FALSE(early.keyframes.has_value());

    const ZoomSegment late = ZoomEditRules::zoomAt(9.5, {960, 540}, kSource, 1.45, 10);
    EXPECT_DOUBLE_EQ(late.startTime, 8.95);
    EXPECT_EQ(late.endTime, 10);
    EXPECT_NE(late.id, early.id);

    // Long zooms reach the ceilings of 0.55 and 0.45 s. At 0.5 s the transitions shrink to 0.25
    // and 0.2, which together still fit inside the zoom.
    const struct {
        double length, zoomIn, zoomOut;
    } manual[] = {{2, 0.55, 0.44}, {0.5, 0.25, 0.2}, {10, 0.55, 0.45}};
    for (const auto& c : manual) {
        const ZoomSegment z =
            ZoomEditRules::manualZoom(5, c.length, Rect(0, 0, 10, 10), kSource, 10);
        EXPECT_DOUBLE_EQ(z.zoomInDuration, c.zoomIn) << c.length;
        EXPECT_DOUBLE_EQ(z.zoomOutDuration, c.zoomOut) << c.length;
        EXPECT_EQ(z.focusPadding, 0.2);
        // The requested 10 × 10 rectangle is raised to the minimum size, so a manual zoom goes
        // through the same limits as clampedZoomRect.
        EXPECT_EQ(z.zoomRect, Rect(0, 0, 50, 50));
    }
}

TEST(ZoomEditRulesTest, NewZoomsShorterThanTwoTenthsAreRefused) {
    // The check needs a small margin, or rounding would refuse a zoom of exactly the minimum
    // length.
    EXPECT_TRUE(ZoomEditRules::isLongEnoughToAdd(
        ZoomEditRules::manualZoom(5, 0.2, Rect(), kSource, 10)));  // 5.1 − 4.9 rounds below 0.2
    EXPECT_FALSE(
        ZoomEditRules::isLongEnoughToAdd(ZoomEditRules::manualZoom(5, 0.1, Rect(), kSource, 10)));
    EXPECT_FALSE(ZoomEditRules::isLongEnoughToAdd(
        ZoomEditRules::manualZoom(0, 1, Rect(), kSource, 0)));  // an empty project
    EXPECT_FALSE(ZoomEditRules::isLongEnoughToAdd(
        ZoomEditRules::zoomAt(0.05, {}, kSource, 1.45, 0.1)));  // 0 to 0.1 s
    EXPECT_FALSE(ZoomEditRules::isLongEnoughToAdd(
        ZoomEditRules::zoomAt(std::nan(""), {}, kSource, 1.45, 10)));
}

TEST(ZoomEditRulesTest, RetimingKeepsTwoTenthsInsideTheProject) {
    // Near the project's end the start gives way: 12 is cut to 10 and 9.9 moves back to 9.8. With
    // the end before the start, the start stays and the end becomes 4 + 0.2. A project shorter
    // than 0.2 s is filled completely, and a start that is not a number counts as 0.
    const struct {
        double start, end, duration;
        TimeRange expected;
    } cases[] = {
        {9.9, 12, 10, {9.8, 10}},    {4, 3, 10, {4, 4.2}},          {-2, 1, 10, {0, 1}},
        {0.05, 0.06, 0.1, {0, 0.1}}, {std::nan(""), 1, 10, {0, 1}},
    };
    for (const auto& c : cases) {
        const TimeRange r = TimelineRange::retimed(c.start, c.end, c.duration);
        EXPECT_NEAR(r.start, c.expected.start, 1e-12) << c.start << " " << c.end;
        EXPECT_NEAR(r.end, c.expected.end, 1e-12) << c.start << " " << c.end;
    }
}

TEST(ZoomEditRulesTest, NearestCursorSampleWithinReach) {
    const QList<CursorFrame> frames = {
        {1.0, {10, 10}, false, std::nullopt, std::nullopt},
        {2.0, {20, 20}, false, std::nullopt, std::nullopt},
        {3.0, {30, 30}, false, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(ZoomEditRules::nearestCursorPosition(frames, 2.4, 1.25), (Point{20, 20}));
    // Equally close: the first one stays.
    EXPECT_EQ(ZoomEditRules::nearestCursorPosition(frames, 2.5, 1.25), (Point{20, 20}));
    // The reach is inclusive: 4.25 − 3 is exactly 1.25, with no rounding in binary, while 4.26 is
    // too far.
    EXPECT_EQ(ZoomEditRules::nearestCursorPosition(frames, 4.25, 1.25), (Point{30, 30}));
    EXPECT_FALSE(ZoomEditRules::nearestCursorPosition(frames, 4.26, 1.25));
    EXPECT_FALSE(ZoomEditRules::nearestCursorPosition({}, 1, 1.25));
}

// Width and height fall back separately: the zero width becomes 1920 while the valid height of 720
// is kept. A negative duration counts as 0.
TEST(ZoomEditRulesTest, ProjectMetricsFallBackSideBySide) {
    RecordingProject p;
    p.sourceRect = Rect(0, 0, 0, 720);
    p.duration = MediaTime::fromSeconds(-3);
    EXPECT_EQ(EditorProjectMetrics::sourceWidth(p), 1920);
    EXPECT_EQ(EditorProjectMetrics::sourceHeight(p), 720);
    EXPECT_EQ(EditorProjectMetrics::duration(p), 0);
}

}  // namespace
}  // namespace quillorbit
