/*
 * Checks the arithmetic behind the ruler and the range selection without creating a widget: which
 * seconds get a tick, how they are labelled, where a label may sit, and which rectangle a selected
 * range covers. Most tests run a table of named cases through one static function, and the name
 * identifies the failing row. The label test ties two steps together, first confirming that the
 * planner yields a tick and then placing its label. Broken input such as NaN, infinity or negative
 * lengths is part of the contract and has a defined result.
 */
#include "ui/timeline/RangeSelection.h"
#include "ui/timeline/TimelineTickPlanner.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillorbit {
namespace {

struct TickCase {
    const char* name;
    double duration;
    double width;
    QList<qint64> expected;
};

// With labels at least 76 points wide, 800 points hold ten, so 61 s needs steps of 6.1 s or more
// and gets 10. The end is added even right after a regular tick, as with 60 and 61, and 0.4 s ends
// at 1. An unusable length leaves just the tick at 0; an unusable width leaves the start and the
// end.
TEST(TimelineTickPlanner, PlansNiceStepsAndAlwaysEndsAtTheLengthRoundedUp) {
    const double inf = std::numeric_limits<double>::infinity();
    const TickCase cases[] = {
        {"61 s over 800", 61, 800, {0, 10, 20, 30, 40, 50, 60, 61}},
        {"5 s over 800", 5, 800, {0, 1, 2, 3, 4, 5}},
        {"0.4 s", 0.4, 800, {0, 1}},
        {"2 h over 300", 7200, 300, {0, 3600, 7200}},
        {"10 h over 152", 36000, 152, {0, 18000, 36000}},
        {"narrower than one label", 100, 50, {0, 100}},
        {"zero", 0, 800, {0}},
        {"negative", -3, 800, {0}},
        {"not a number", std::nan(""), 800, {0}},
        {"infinite", inf, 800, {0}},
        {"width not a number", 100, std::nan(""), {0, 100}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimelineTickPlanner::ticks(c.duration, c.width, 76), c.expected) << c.name;
    }
}

// Converting a double such as 1e300 to an integer type that cannot hold it is undefined in C++, so
// the cap has to come before the conversion.
TEST(TimelineTickPlanner, CapsHugeLengthsAndWidthsBeforeCounting) {
    // A length beyond any integer and a width of billions of labels stay small plans.
    const QList<qint64> huge = TimelineTickPlanner::ticks(1e300, 800, 76);
    // Stops the test here if the plan is too short, since last() must not be called on an empty
    // list.
    ASSERT_GE(huge.size(), 2);
    EXPECT_EQ(huge.last(), static_cast<qint64>(TimelineTickPlanner::kMaxSeconds));
    EXPECT_LE(huge.size(), 12);
    // Even with a minimum label width of 0 the step does not drop below one second, so 10 s gives
    // eleven ticks.
    const QList<qint64> wide = TimelineTickPlanner::ticks(10, 1e18, 0);
    EXPECT_EQ(wide, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// A step is rounded up to the next nice one, and a value that is already nice stays: 3600 is kept
// while 3601 becomes 7200. Labels let minutes run past 59 instead of adding hours.
TEST(TimelineTickPlanner, StepsAndLabels) {
    EXPECT_EQ(TimelineTickPlanner::niceStep(6.1), 10);
    EXPECT_EQ(TimelineTickPlanner::niceStep(3600), 3600);
    EXPECT_EQ(TimelineTickPlanner::niceStep(3601), 7200);
    EXPECT_EQ(TimelineTickPlanner::label(0), "0:00");
    EXPECT_EQ(TimelineTickPlanner::label(61), "1:01");
    EXPECT_EQ(TimelineTickPlanner::label(3600), "60:00");
    EXPECT_EQ(TimelineTickPlanner::label(-5), "0:00");
}

TEST(TimelineTickPlanner, LabelsOfTicksOnTheRulerShowWholeAndTicksBeyondItShowNothing) {
    // Ticks placed as the ruler places them (t / length × width), labels 24 points wide.
    struct Case {
        const char* name;
        double duration;
        double width;
        qint64 tick;
        // Empty when the tick gets no label at all.
        std::optional<double> centre;
    };
    const Case cases[] = {
        {"first tick, moved right of the left edge", 10.4, 1000, 0, 12},
        {"10.4 s: the last whole second, under its mark", 10.4, 1000, 10, 10 / 10.4 * 1000},
        {"10.4 s: the end tick beyond the edge", 10.4, 1000, 11, std::nullopt},
        {"0.4 s: the end tick at 2.5 widths", 0.4, 1000, 1, std::nullopt},
        {"61 s over 800: the tick before the end", 61, 800, 60, 60 / 61.0 * 800},
        {"61 s over 800: the end tick at the edge, moved left", 61, 800, 61, 788},
        {"10 s: the end tick at the edge, moved left", 10, 1000, 10, 988},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TimelineTickPlanner::ticks(c.duration, c.width, 76).contains(c.tick));
        // Divides by the exact length, not the rounded one, so the end tick can fall outside: 11 /
        // 10.4 × 1000 is about 1058, beyond the width of 1000.
        const double x = static_cast<double>(c.tick) / c.duration * c.width;
        const std::optional<double> centre = TimelineTickPlanner::labelCentre(x, 24, c.width);
        // Both sides must agree before either is dereferenced below.
        ASSERT_EQ(centre.has_value(), c.centre.has_value());
        if (centre) {
            EXPECT_NEAR(*centre, *c.centre, 1e-9);
        }
    }
    // Positions that are no place on the ruler; a label wider than the ruler starts at its left.
    EXPECT_EQ(TimelineTickPlanner::labelCentre(-0.5, 24, 1000), std::nullopt);
    EXPECT_EQ(TimelineTickPlanner::labelCentre(std::nan(""), 24, 1000), std::nullopt);
    // The right edge itself still counts as on the ruler: x = 1000 gives 988 above, and only
    // positions past it give nothing.
    EXPECT_EQ(TimelineTickPlanner::labelCentre(1000.01, 24, 1000), std::nullopt);
    // Half the label is 12, but 20 − 12 = 8 would push it off the left side, so the left limit
    // wins.
    EXPECT_EQ(TimelineTickPlanner::labelCentre(10, 24, 20), std::optional(12.0));
}

struct BandCase {
    const char* name;
    std::optional<double> start;
    std::optional<double> end;
    std::optional<QRectF> expected;
};

// One second is 10 points here, so 10 to 30 s gives x 100 and width 200. Ends in reverse order are
// swapped, and the 0.05 s minimum is inclusive.
TEST(RangeSelection, BandNeedsBothEndsAtLeastFiftyMillisecondsApart) {
    // 100 s over 1000 points, 200 high.
    const BandCase cases[] = {
        {"forward", 10, 30, QRectF(100, 0, 200, 200)},
        {"backward", 50, 0, QRectF(0, 0, 500, 200)},
        {"exactly 0.05 s", 10, 10.05, QRectF(100, 0, 2, 200)},
        {"shorter", 10, 10.04, std::nullopt},
        {"no start", std::nullopt, 10, std::nullopt},
        {"no end", 10, std::nullopt, std::nullopt},
        {"past the end is not clamped", 90, 120, QRectF(900, 0, 300, 200)},
    };
    for (const auto& c : cases) {
        const auto band = RangeSelection::band(c.start, c.end, 100, 1000, 200);
        ASSERT_EQ(band.has_value(), c.expected.has_value()) << c.name;
        if (band) {
            EXPECT_NEAR(band->x(), c.expected->x(), 1e-9) << c.name;
            EXPECT_NEAR(band->width(), c.expected->width(), 1e-9) << c.name;
            EXPECT_EQ(band->height(), 200) << c.name;
        }
    }
    // Zero and NaN become a tiny positive length, so dividing by the result stays finite.
    EXPECT_EQ(RangeSelection::safeDuration(0), 0.001);
    EXPECT_EQ(RangeSelection::safeDuration(std::nan("")), 0.001);
    EXPECT_EQ(RangeSelection::safeDuration(42), 42);
}

}  // namespace
}  // namespace quillorbit
