/*
 * Checks the easing curves through apply: first what all curves share, walking the table of names
 * so that a new row is covered without further work, then single values, then the middle of the
 * ease-in-out curve and NaN.
 */
#include "model/EasingType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillorbit;

TEST(EasingType, EveryCurveRunsFromZeroToOne) {
    for (const auto& row : kEasingTypeNames) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(apply(row.value, 0), 0);
        EXPECT_DOUBLE_EQ(apply(row.value, 1), 1);
        // Monotone without overshoot on 0 to 1.
        double previous = 0;
        for (int i = 1; i <= 100; ++i) {
            const double v = apply(row.value, i / 100.0);
            // The 1e-12 slack absorbs rounding between neighbouring steps without hiding a real
            // dip or overshoot.
            EXPECT_GE(v, previous - 1e-12);
            EXPECT_LE(v, 1 + 1e-12);
            previous = v;
        }
    }
}

TEST(EasingType, Values) {
    struct Case {
        EasingType easing;
        double t;
        double expected;
    };
    // easeInOut is 2t² in the first half (2 * 0.0625 = 0.125) and 1 - 2(1 - t)² in the second (1 -
    // 2 * 0.0625 = 0.875). Times outside 0 to 1 are not clamped: easeIn gives 2² = 4, and easeOut
    // at -1 gives 1 - 2² = -3.
    const Case cases[] = {
        {EasingType::easeInOut, 0.25, 0.125},
        {EasingType::easeInOut, 0.5, 0.5},
        {EasingType::easeInOut, 0.75, 0.875},
        {EasingType::easeIn, 0.5, 0.25},
        {EasingType::easeIn, 2, 4},
        {EasingType::easeOut, 0.5, 0.75},
        {EasingType::easeOut, -1, -3},
        {EasingType::linear, 0.3, 0.3},
        {EasingType::linear, 7, 7},
        // 1 - cos(t·π/2)·(1 - t)³
        {EasingType::spring, 0.2, 1 - std::cos(0.1 * M_PI) * 0.512},
        {EasingType::spring, 0.5, 1 - std::cos(0.25 * M_PI) * 0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.easing).toStdString() + " at " + std::to_string(c.t));
        EXPECT_DOUBLE_EQ(apply(c.easing, c.t), c.expected);
    }
    // Rounded figures that do not repeat the formula, so a slip copied into the expected values
    // above would still show.
    EXPECT_NEAR(apply(EasingType::spring, 0.2), 0.51, 0.01);
    EXPECT_NEAR(apply(EasingType::spring, 0.5), 0.91, 0.01);
}

TEST(EasingType, EaseInOutIsContinuousAtTheMiddleAndSendsNaNToTheSecondBranch) {
    // The largest double below 0.5 must land next to the value at 0.5, so the halves meet without
    // a jump. NaN has to come out as NaN, not as some ordinary number.
    const double below = std::nextafter(0.5, 0.0);
    EXPECT_NEAR(apply(EasingType::easeInOut, below), 0.5, 1e-12);
    EXPECT_TRUE(std::isnan(apply(EasingType::easeInOut, std::numeric_limits<double>::quiet_NaN())));
}
