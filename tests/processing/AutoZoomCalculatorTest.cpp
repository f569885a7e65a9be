/*
 * Checks how recorded button presses become automatic zoom segments. Presses are built as frames,
 * wrapped in a recording and run through a calculator with the default or an adjusted
 * configuration. The expected values follow the stages of the result: debounced presses become
 * anchors, near anchors form clusters, a cluster gives a time span and a rectangle, and spans
 * close in time merge or, with clustering off, are trimmed. Many numbers rest on the configured
 * defaults, so changing a default shifts expectations in several tests at once.
 */
#include "processing/zoom/AutoZoomCalculator.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using Config = AutoZoomCalculator::Config;

// Serves as both the recorded screen size and the source area, so press coordinates and the
// resulting rectangles share one scale.
const Rect kSource(0, 0, 1920, 1080);

// A press is marked by both the clicking flag and the down type, which is why NoPressNoZoom
// overwrites both to turn one into a release.
CursorFrame press(double t, double x, double y) {
    CursorFrame f;
    f.timestamp = t;
    f.position = {x, y};
    f.isClicking = true;
    f.clickType = CursorFrame::ClickType::leftDown;
    return f;
}

CursorRecording track(QList<CursorFrame> frames) {
    CursorRecording r;
    r.screenSize = kSource.size;
    r.frames = std::move(frames);
    return r;
}

// Each call uses a new calculator, so no instance state passes from one case to the next.
QList<ZoomSegment> zooms(const QList<CursorFrame>& frames, const Config& config = {}) {
    return AutoZoomCalculator().calculateZoomSegments(track(frames), kSource, config);
}

// The tolerance fits the three decimals the expected rectangles are written with: 600.667 stands
// for 600.6674.
void expectSameRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x(), want.x(), 1e-3);
    EXPECT_NEAR(got.y(), want.y(), 1e-3);
    EXPECT_NEAR(got.width(), want.width(), 1e-3);
    EXPECT_NEAR(got.height(), want.height(), 1e-3);
}

TEST(AutoZoomCalculatorTest, NoPressNoZoom) {
    CursorFrame move;
    move.timestamp = 1;
    CursorFrame release = press(2, 10, 10);
    release.isClicking = false;
    release.clickType = CursorFrame::ClickType::leftUp;
    EXPECT_TRUE(zooms({}).isEmpty());
    EXPECT_TRUE(zooms({move, release}).isEmpty());
}

TEST(AutoZoomCalculatorTest, OnePressMakesOneSegment) {
    const QList<ZoomSegment> segments = zooms({press(0.3, 960, 540)});
    ASSERT_EQ(segments.size(), 1);
    const ZoomSegment& s = segments.first();
    EXPECT_EQ(s.startTime, 0);  // not -0.25
    // By default a segment starts 0.55 s before its press and ends 1.6 s after it. For a press at
    // 0.3 s that gives -0.25, raised to 0, and 1.9.
    EXPECT_NEAR(s.endTime, 1.9, 1e-12);
    // Minimum side 1080 / 1.45 / 1.24 = 600.667, widened to 16:9 about the press.
    expectSameRect(s.zoomRect, Rect(426.073, 239.666, 1067.853, 600.667));
    EXPECT_EQ(s.source, ZoomSource::automatic);
    EXPECT_EQ(s.focusPadding, 0.12);
    EXPECT_EQ(s.zoomInDuration, 0.55);
    EXPECT_EQ(s.zoomOutDuration, 0.55);
    EXPECT_EQ(s.easingFunction, EasingType::easeInOut);
    EXPECT_FALSE(s.id.isNull());
    ASSERT_TRUE(s.keyframes.has_value());
    ASSERT_EQ(s.keyframes->size(), 1);
    // The keyframe carries the time of the press itself, not the clamped start of the segment.
    EXPECT_EQ(s.keyframes->first().time, 0.3);
    expectSameRect(s.keyframes->first().zoomRect, s.zoomRect);

    // Near a corner the rectangle keeps its size and moves inside the source.
    expectSameRect(zooms({press(1, 100, 50)}).first().zoomRect, Rect(0, 0, 1067.853, 600.667));
    // Centred on this press the rectangle would reach x = 2433.9 and y = 1370.3, so it is pushed
    // back until its far edges meet 1920 and 1080.
    expectSameRect(zooms({press(1, 1900, 1070)}).first().zoomRect,
                   Rect(1920 - 1067.853, 1080 - 600.667, 1067.853, 600.667));

    // With tracking off the optional stays unset, which is different from holding an empty list.
    Config untracked;
    untracked.cursorTrackingEnabled = false;
    EXPECT_FALSE(zooms({press(1, 960, 540)}, untracked).first().keyframes.has_value());
}

TEST(AutoZoomCalculatorTest, SpreadPressesGiveTheirBoundingBoxWidenedToSixteenByNine) {
    // Presses 300 px and 0.5 s apart form one cluster spanning 1200 px.
    QList<CursorFrame> frames;
    // The x values run from 100 to 1300 at one height, so the bounding box is 1200 by 0. A 16:9
    // shape needs a height of 675, which is above the 600.667 minimum, so the minimum plays no
    // part here.
    for (int i = 0; i < 5; ++i) {
        frames.append(press(1 + 0.5 * i, 100 + 300 * i, 500));
    }
    const QList<ZoomSegment> segments = zooms(frames);
    ASSERT_EQ(segments.size(), 1);
    expectSameRect(segments.first().zoomRect, Rect(100, 500 - 337.5, 1200, 675));
    EXPECT_EQ(segments.first().keyframes->size(), 5);
}

// Debouncing needs closeness in both time and place: 0.05 s with 9.4 px joins two presses, while
// 0.09 s or 50 px keeps them apart. The keyframe count shows how many anchors survived, and the
// segment count what is left after clustering and merging, so one segment alone does not tell one
// cluster from two merged ones.
TEST(AutoZoomCalculatorTest, DebouncesAndClustersPresses) {
    const struct {
        const char* name;
        QList<CursorFrame> frames;
        qsizetype segments;
        qsizetype keyframesOfFirst;
    } cases[] = {
        {"a double click on one spot is one anchor",
         {press(1.00, 500, 500), press(1.05, 505, 508)},
         1,
         1},
        {"beyond the debounce interval: two anchors, one cluster",
         {press(1.00, 500, 500), press(1.09, 505, 508)},
         1,
         2},
        {"a quick click 50 px away is an anchor of its own",
         {press(1.00, 500, 500), press(1.05, 550, 500)},
         1,
         2},
        {"1 s and 200 px apart: one cluster", {press(1, 500, 500), press(2, 700, 500)}, 1, 2},
        // Separate clusters whose segments overlap merge again, with both keyframes.
        {"400 px apart: two clusters, merged", {press(1, 500, 500), press(2, 900, 500)}, 1, 2},
        {"2 s apart at one spot: two clusters, merged",
         {press(1, 500, 500), press(3, 500, 500)},
         1,
         2},
        {"3 s apart: the gap is 0.85 s and two segments remain",
         {press(1, 500, 500), press(4, 500, 500)},
         2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ZoomSegment> segments = zooms(c.frames);
        // Ends the test on a wrong count, because first() below needs a list that is not empty.
        ASSERT_EQ(segments.size(), c.segments);
        EXPECT_EQ(segments.first().keyframes->size(), c.keyframesOfFirst);
    }
}

// The distance limit is exclusive: a press exactly 360 px away already starts a new cluster. In
// the last case steps of 300 px add up to 900 px and 3 s, yet they stay one cluster because each
// step is measured on its own.
TEST(AutoZoomCalculatorTest, ClustersBreakAtTheDistanceAndTimeLimits) {
    Config noMerge;
    // Overlapping segments have a negative gap and would merge under the default limit. Presses at
    // 1 s and 2 s give [0.45, 2.6] and [1.45, 3.6], a gap of -1.15, which is still above -100, so
    // each cluster remains a segment that can be counted.
    noMerge.mergeMaxGap = -100;  // keep clusters apart to see them
    const struct {
        const char* name;
        QList<CursorFrame> frames;
        qsizetype clusters;
    } cases[] = {
        {"close in time and place", {press(1, 500, 500), press(2, 700, 500)}, 1},
        {"400 px apart", {press(1, 500, 500), press(2, 900, 500)}, 2},
        {"exactly 360 px apart", {press(1, 500, 500), press(2, 860, 500)}, 2},
        {"1.35 s apart", {press(1, 500, 500), press(2.35, 500, 500)}, 2},
        {"each joins the previous press, not the first",
         {press(1, 100, 500), press(2, 400, 500), press(3, 700, 500), press(4, 1000, 500)},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zooms(c.frames, noMerge).size(), c.clusters);
    }
}

TEST(AutoZoomCalculatorTest, MergesSegmentsWhoseGapIsAtMostTheLimit) {
    // Binary-exact durations so the gap lands exactly on the limit.
    Config config;
    config.zoomInDuration = 0.5;
    config.holdDuration = 1.0;
    config.zoomOutDuration = 0.5;
    // The limit is inclusive. The first segment ends at 1 + 1.0 + 0.5 = 2.5 and the second starts
    // at 3.5 - 0.5 = 3.0, so a gap of exactly 0.5 still merges, while 1/1024 s more, also exact in
    // binary, does not.
    config.mergeMaxGap = 0.5;
    // Segments [0.5, 2.5] and [3.0, 5.0]: the gap is 0.5.
    const QList<ZoomSegment> merged = zooms({press(1, 300, 300), press(3.5, 300, 300)}, config);
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged.first().startTime, 0.5);
    EXPECT_EQ(merged.first().endTime, 5.0);
    // A hair later the gap exceeds the limit.
    EXPECT_EQ(zooms({press(1, 300, 300), press(3.5 + 1.0 / 1024, 300, 300)}, config).size(), 2);
}

TEST(AutoZoomCalculatorTest, MergedSegmentsShortenTheirTransitions) {
    // Two presses 0.1 s apart and 400 px apart: two clusters, overlapping, merged. The first
    // segment starts at 0, so the merged length is the second press + 1.6 s.
    const struct {
        double secondPress;
        double transition;
    } cases[] = {
        {0.4, 0.44},  // 2.0 s long: 0.22 x 2.0
        {1.4, 0.55},  // 3.0 s long: 0.66 exceeds the configured 0.55
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondPress);
        const QList<ZoomSegment> segments =
            zooms({press(0.3, 600, 500), press(c.secondPress, 1000, 500)});
        ASSERT_EQ(segments.size(), 1);
        const ZoomSegment& s = segments.first();
        EXPECT_NEAR(s.endTime - s.startTime, c.secondPress + 1.6, 1e-12);
        // The transition is 0.22 of the merged length, capped at the configured duration, so a
        // short segment keeps some time at full zoom: in 2.0 s, two transitions of 0.44 leave 1.12
        // s between them.
        EXPECT_NEAR(s.zoomInDuration, c.transition, 1e-12);
        EXPECT_NEAR(s.zoomOutDuration, c.transition, 1e-12);
        // The union of both rectangles, inside the source.
        EXPECT_NEAR(s.zoomRect.minX(), 600 - 1067.853 / 2, 1e-3);
        // The two rectangles run from 66.1 to 1133.9 and from 466.1 to 1533.9, so their union fits
        // the source without being moved.
        EXPECT_NEAR(s.zoomRect.maxX(), 1000 + 1067.853 / 2, 1e-3);
    }
}

TEST(AutoZoomCalculatorTest, CloseKeyframesOfMergedSegmentsCollapseIntoTheLater) {
    // 400 px apart, so two clusters and neither press is debounced.
    const QList<ZoomSegment> segments = zooms({press(2.00, 400, 500), press(2.02, 800, 500)});
    ASSERT_EQ(segments.size(), 1);
    ASSERT_TRUE(segments.first().keyframes.has_value());
    ASSERT_EQ(segments.first().keyframes->size(), 1);
    const ZoomKeyframe& k = segments.first().keyframes->first();
    EXPECT_EQ(k.time, 2.02);
    // The later press supplies the rectangle as well as the time; an average of both presses would
    // be centred at 600.
    EXPECT_NEAR(k.zoomRect.midX(), 800, 1e-9);

    // 0.03 s apart they both stay.
    EXPECT_EQ(zooms({press(2.00, 400, 500), press(2.04, 800, 500)}).first().keyframes->size(), 2);

    // Without tracking, merging leaves no keyframes.
    Config untracked;
    untracked.cursorTrackingEnabled = false;
    EXPECT_FALSE(zooms({press(2.00, 400, 500), press(2.02, 800, 500)}, untracked)
                     .first()
                     .keyframes.has_value());
}

TEST(AutoZoomCalculatorTest, WithoutClusteringOverlapsAreTrimmed) {
    Config config;
    // With the default settings these two presses, 0.5 s and 20 px apart, would form one cluster
    // and give one segment.
    config.clusteringEnabled = false;
    // [0.45, 2.6] and [0.95, 3.1] overlap: the first ends where the second starts.
    const QList<ZoomSegment> segments = zooms({press(1.0, 500, 500), press(1.5, 520, 500)}, config);
    ASSERT_EQ(segments.size(), 2);
    EXPECT_NEAR(segments[0].endTime, 0.95, 1e-12);
    // Trimming leaves 0.95 - 0.45 = 0.5 s, too short for two transitions of 0.55. The shares 0.6
    // and 0.4 add up to the whole length, so the zoom-out finishes just as the next segment
    // starts.
    EXPECT_NEAR(segments[0].zoomInDuration, 0.3, 1e-12);   // 0.6 x 0.5
    EXPECT_NEAR(segments[0].zoomOutDuration, 0.2, 1e-12);  // 0.4 x 0.5
    EXPECT_NEAR(segments[1].startTime, 0.95, 1e-12);
    EXPECT_NEAR(segments[1].endTime, 3.1, 1e-12);
    // No later segment cuts this one short, so it keeps the configured transition.
    EXPECT_EQ(segments[1].zoomInDuration, 0.55);
}

}  // namespace
}  // namespace quillorbit
