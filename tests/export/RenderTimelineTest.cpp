/*
 * Checks how edit actions become a timeline of kept pieces, and how times map between the
 * recording (source) and the edited result (output). Most tests are tables of cases run in a loop,
 * with a trace or the input value naming the case that failed. The first tests cover the pieces,
 * the total length and the choice of speed. The later ones build timelines with cuts and speed
 * ranges and map single times, ranges and whole runs of frames through them.
 */
#include "export/RenderTimeline.h"

#include "export/ExportTestSupport.h"
#include "model/RecordingProject.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <limits>
#include <vector>

namespace quillorbit {
namespace {

using Type = EditAction::EditType;
using Seg = RenderTimelineSegment;

// The minute sets the action's date, which matters only where the newest of several speed changes
// must win; by default all dates are equal.
EditAction action(Type type, double start, double end, std::optional<double> value = {},
                  int minute = 0) {
    return testing::editAction(type, start, end, value,
                               QDateTime(QDate(2026, 1, 1), QTime(10, minute), Qt::UTC));
}

// The project carries nothing but the edits; the recording's length is passed to
// RenderTimeline::make separately.
RecordingProject projectWith(QList<EditAction> actions) {
    RecordingProject p;
    p.editActions = std::move(actions);
    return p;
}

struct TimelineCase {
    const char* name;
    QList<EditAction> actions;
    double duration;
    std::vector<Seg> expected;
    // Tells a fallback from an ordinary whole result. Cuts [0, 4] and [4, 10] over 10 s expect
    // true, while the 0.0005 s recording expects false, though both give one untouched piece.
    bool cutsRemoveEverything;
};

TEST(RenderTimeline, BuildsPiecesFromEditActions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each expected piece is source start, source end, output start, speed. In "speed", source [4,
    // 6] at 2 fills just 1 s of output, so the next piece starts at output 5. In the merging case
    // [8, 9] at 2 fills 0.5 s, hence 5.5.
    const std::vector<TimelineCase> cases = {
        {"no edits", {}, 10, {{0, 10, 0, 1}}, false},
        {"cut", {action(Type::cut, 2, 3)}, 10, {{0, 2, 0, 1}, {3, 10, 2, 1}}, false},
        {"speed",
         {action(Type::speedChange, 4, 6, 2.0)},
         10,
         {{0, 4, 0, 1}, {4, 6, 4, 2}, {6, 10, 5, 1}},
         false},
        // The cut's start 5.0005 merges into the speed range's start 5: [5, 8] is removed.
        {"near boundaries merge into the earlier",
         {action(Type::speedChange, 5, 9, 2.0), action(Type::cut, 5.0005, 8)},
         10,
         {{0, 5, 0, 1}, {8, 9, 5, 2}, {9, 10, 5.5, 1}},
         false},
        {"cut wins over speed",
         {action(Type::speedChange, 2, 4, 2.0), action(Type::cut, 2, 4)},
         10,
         {{0, 2, 0, 1}, {4, 10, 2, 1}},
         false},
        {"hideCursor only adds a boundary",
         {action(Type::hideCursor, 3, 5)},
         10,
         {{0, 3, 0, 1}, {3, 5, 3, 1}, {5, 10, 5, 1}},
         false},
        {"times clamped into the recording",
         {action(Type::cut, -4, 1), action(Type::cut, 9, 40)},
         10,
         {{1, 9, 0, 1}},
         false},
        {"non-finite times are ignored",
         {action(Type::speedChange, nan, 5, 2.0)},
         10,
         {{0, 5, 0, 1}, {5, 10, 5, 1}},
         false},
        {"cuts over everything fall back",
         {action(Type::cut, 0, 4), action(Type::cut, 4, 10)},
         10,
         {{0, 10, 0, 1}},
         true},
        {"sub-millisecond recording",
         {action(Type::cut, 0, 1)},
         0.0005,
         {{0, 0.0005, 0, 1}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RenderTimeline t = RenderTimeline::make(projectWith(c.actions), c.duration);
        // Stops the test on a wrong count, since the loop below indexes both lists together.
        ASSERT_EQ(t.segments().size(), static_cast<qsizetype>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Seg& s = t.segments()[static_cast<qsizetype>(i)];
            EXPECT_NEAR(s.sourceStart, c.expected[i].sourceStart, 1e-12) << i;
            EXPECT_NEAR(s.sourceEnd, c.expected[i].sourceEnd, 1e-12) << i;
            EXPECT_NEAR(s.outputStart, c.expected[i].outputStart, 1e-12) << i;
            EXPECT_DOUBLE_EQ(s.speed, c.expected[i].speed) << i;
        }
        EXPECT_EQ(t.cutsRemoveEverything(), c.cutsRemoveEverything);
        // Output time is contiguous from 0.
        double position = 0;
        // Each piece must start where the one before it ended, so a cut leaves no gap in the
        // output.
        for (const Seg& s : t.segments()) {
            EXPECT_NEAR(s.outputStart, position, 1e-12);
            position = s.outputEnd();
        }
    }
}

// The lengths follow from the kept pieces: 10 - 1 = 9 with the cut, 8 + 2 / 2 = 9 with the fast
// range, 10 / 0.5 = 20 at half speed.
TEST(RenderTimeline, OutputDurations) {
    EXPECT_DOUBLE_EQ(*RenderTimeline::make(projectWith({}), 10).outputDuration(), 10);
    EXPECT_DOUBLE_EQ(
        *RenderTimeline::make(projectWith({action(Type::cut, 2, 3)}), 10).outputDuration(), 9);
    EXPECT_DOUBLE_EQ(*RenderTimeline::make(projectWith({action(Type::speedChange, 4, 6, 2.0)}), 10)
                          .outputDuration(),
                     9);
    EXPECT_DOUBLE_EQ(*RenderTimeline::make(projectWith({action(Type::speedChange, 0, 10, 0.5)}), 10)
                          .outputDuration(),
                     20);
    // A default-made timeline has no pieces and so reports no length, rather than 0.
    EXPECT_FALSE(RenderTimeline().outputDuration());
}

TEST(RenderTimeline, SpeedMultiplierPicksNewestAndClamps) {
    struct Case {
        const char* name;
        QList<EditAction> actions;
        double expected;
    };
    // Finite values are limited to 0.25 to 4, so 10 gives 4 and 0.1 gives 0.25, but an infinite
    // value gives 1, not 4. The newest action decides even when it has no value: the result is 1
    // and the older 2.0 is not used.
    const std::vector<Case> cases = {
        {"none", {}, 1},
        {"newest wins",
         {action(Type::speedChange, 0, 10, 2.0, 1), action(Type::speedChange, 0, 10, 3.0, 5)},
         3},
        {"equal dates: earlier in list wins",
         {action(Type::speedChange, 0, 10, 2.0, 1), action(Type::speedChange, 0, 10, 3.0, 1)},
         2},
        {"too fast", {action(Type::speedChange, 0, 10, 10.0)}, 4},
        {"too slow", {action(Type::speedChange, 0, 10, 0.1)}, 0.25},
        {"absent value", {action(Type::speedChange, 0, 10)}, 1},
        {"infinite value",
         {action(Type::speedChange, 0, 10, std::numeric_limits<double>::infinity())},
         1},
        {"newest has no value",
         {action(Type::speedChange, 0, 10, 2.0, 1), action(Type::speedChange, 0, 10, {}, 3)},
         1},
        {"other kinds are ignored", {action(Type::cut, 0, 10), action(Type::hideCursor, 0, 10)}, 1},
        {"ends included", {action(Type::speedChange, 5, 5, 2.0)}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case asks at time 5, which is also why the range [5, 5] shows that both ends
        // belong to a range.
        EXPECT_DOUBLE_EQ(RenderTimeline::speedMultiplier(5, c.actions), c.expected);
    }
}

TEST(RenderTimeline, MapsOutputToSourceAndBack) {
    // Kept: [0, 4] at 1, [6, 8] at 2, [8, 10] at 1; [4, 6] cut.
    const RenderTimeline t = RenderTimeline::make(
        projectWith({action(Type::cut, 4, 6), action(Type::speedChange, 6, 8, 2.0)}), 10);
    // In output time the three pieces play at [0, 4], [4, 5] and [5, 7].
    ASSERT_EQ(t.segments().size(), 3);
    struct Case {
        double output;
        double source;
    };
    // Output 4.5 is 0.5 s into the fast piece, so its source is 6 + 0.5 * 2 = 7. Times outside the
    // output, before it as well as after it, give the last kept source time, 10.
    for (const Case& c : std::vector<Case>{{0, 0},
                                           {2, 2},
                                           {4, 4},  // the seam maps to the earlier piece's end
                                           {4.5, 7},
                                           {5, 8},
                                           {6, 9},
                                           {7, 10},
                                           {100, 10},
                                           {-1, 10}}) {
        EXPECT_DOUBLE_EQ(t.sourceTime(c.output), c.source) << c.output;
    }
    // The way back divides by the speed: 4 + (7 - 6) / 2 = 4.5.
    EXPECT_DOUBLE_EQ(*t.outputTime(7), 4.5);
    EXPECT_DOUBLE_EQ(*t.outputTime(4), 4);  // boundary through the earlier piece
    EXPECT_DOUBLE_EQ(*t.outputTime(8), 5);
    EXPECT_FALSE(t.outputTime(5));   // inside the cut
    EXPECT_FALSE(t.outputTime(11));  // past the recording
    EXPECT_FALSE(t.outputTime(-0.1));

    // Without pieces, an output time passes through unchanged as the source time, but the way back
    // has no answer.
    const RenderTimeline empty;
    EXPECT_DOUBLE_EQ(empty.sourceTime(3.5), 3.5);
    EXPECT_FALSE(empty.outputTime(1));

    // Source ranges (captions) map to where their kept parts play.
    struct Span {
        double start;
        double end;
        std::optional<std::pair<double, double>> output;
    };
    // A range crossing the cut becomes one output span, as the kept parts meet there: source [3,
    // 7] plays from 3 to 4.5. The last case keeps only 0.0005 s beyond the cut, too little to give
    // a span.
    for (const Span& c : std::vector<Span>{{1, 2, {{1, 2}}},
                                           {4.5, 5.5, std::nullopt},  // inside the cut
                                           {3, 7, {{3, 4.5}}},        // across the cut
                                           {7, 9, {{4.5, 6}}},        // into the fast range
                                           {9.5, 12, {{6.5, 7}}},     // past the recording
                                           {4, 6.0005, std::nullopt}}) {
        const auto span = t.outputSpan(c.start, c.end);
        // Ends the test on a mismatch, so c.output surely has a value where it is read below.
        ASSERT_EQ(span.has_value(), c.output.has_value()) << c.start;
        if (span) {
            EXPECT_DOUBLE_EQ(span->first, c.output->first) << c.start;
            EXPECT_DOUBLE_EQ(span->second, c.output->second) << c.start;
        }
    }
}

// Every output frame of an edited timeline maps to a source time that is kept, and mapping
// it back gives the frame's output time.
TEST(RenderTimeline, FrameTimesRoundTrip) {
    // The output lasts 1.5 + 0.75 + 2 / 1.5 + 1 + 1 / 0.5 + 1, about 7.583 s. At 30 frames per
    // second that is 227.5, rounded up to 228 frames, and the last one, at 227 / 30, still lies
    // inside the output.
    const RenderTimeline t = RenderTimeline::make(
        projectWith({action(Type::cut, 1.5, 2.25), action(Type::speedChange, 3, 5, 1.5),
                     action(Type::speedChange, 6, 7, 0.5)}),
        8);
    const double fps = 30;
    const auto n = static_cast<int>(std::ceil(*t.outputDuration() * fps));
    for (int k = 0; k < n; ++k) {
        const double out = k / fps;
        const double src = t.sourceTime(out);
        // The bounds are exclusive because 1.5 and 2.25 themselves are ends of kept pieces; frame
        // 45, at output 1.5, lands exactly on the first.
        EXPECT_FALSE(src > 1.5 && src < 2.25) << k;
        const auto back = t.outputTime(src);
        ASSERT_TRUE(back) << k;
        // The tolerance allows for rounding when a time is multiplied by a speed such as 1.5 and
        // divided by it again.
        EXPECT_NEAR(*back, out, 1e-9) << k;
    }
}

}  // namespace
}  // namespace quillorbit
