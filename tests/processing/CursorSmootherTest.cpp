#include "processing/cursor/CursorSmoother.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillorbit {
namespace {

using Type = CursorFrame::ClickType;

CursorFrame frame(double t, double x, double y = 0) {
    CursorFrame f;
    f.timestamp = t;
    f.position = {x, y};
    return f;
}

CursorFrame click(double t, double x, Type type) {
    CursorFrame f = frame(t, x);
    f.clickType = type;
    f.isClicking = type == Type::leftDown || type == Type::rightDown;
    return f;
}

QList<double> xs(const QList<CursorFrame>& frames) {
    QList<double> out;
    for (const CursorFrame& f : frames) {
        out.append(f.position.x);
    }
    return out;
}

// Chaikin corner cutting as the smoothing table describes it, to compose expectations.
std::vector<Point> chaikin(const std::vector<Point>& p) {
    std::vector<Point> out{p.front()};
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        out.push_back({0.75 * p[i].x + 0.25 * p[i + 1].x, 0.75 * p[i].y + 0.25 * p[i + 1].y});
        out.push_back({0.25 * p[i].x + 0.75 * p[i + 1].x, 0.25 * p[i].y + 0.75 * p[i + 1].y});
    }
    out.push_back(p.back());
    return out;
}

const CursorSmoother smoother;

TEST(CursorSmootherTest, ResamplesToOneFramePerOutputFrame) {
    const QList<CursorFrame> twoSeconds = {frame(0, 0), frame(2.0, 60)};
    const QList<CursorFrame> out = smoother.smooth(twoSeconds, CursorMovementStyle::rapid, 30);
    ASSERT_EQ(out.size(), 61);
    for (qsizetype i = 0; i < out.size(); ++i) {
        EXPECT_DOUBLE_EQ(out[i].timestamp, i / 30.0);
        EXPECT_NEAR(out[i].position.x, i * 1.0, 1e-9);  // exactly the linear interpolation
    }
    EXPECT_DOUBLE_EQ(out.last().timestamp, 2.0);

    // Half a second at 10 fps: six frames, whatever the style.
    for (auto style : {CursorMovementStyle::rapid, CursorMovementStyle::quick,
                       CursorMovementStyle::default_, CursorMovementStyle::slow}) {
        EXPECT_EQ(smoother.smooth({frame(0, 0), frame(0.5, 10)}, style, 10).size(), 6);
    }

    // A frame rate that is not usable is 60.
    EXPECT_EQ(smoother.smooth(twoSeconds, CursorMovementStyle::rapid, 0).size(), 121);
    EXPECT_EQ(smoother
                  .smooth(twoSeconds, CursorMovementStyle::rapid,
                          std::numeric_limits<double>::quiet_NaN())
                  .size(),
              121);
}

TEST(CursorSmootherTest, EdgeInputs) {
    EXPECT_TRUE(smoother.smooth({}, CursorMovementStyle::slow, 60).isEmpty());

    CursorFrame single = click(5, 42, Type::leftDown);
    EXPECT_EQ(smoother.smooth({single}, CursorMovementStyle::slow, 60), QList<CursorFrame>{single});

    // Unusable frames are dropped and the rest sorted, so one good frame remains unchanged.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(
        smoother.smooth({frame(nan, 1), single, frame(1, nan)}, CursorMovementStyle::slow, 60),
        QList<CursorFrame>{single});

    // Out of order input is sorted before resampling; times before the first frame extrapolate.
    const QList<CursorFrame> out =
        smoother.smooth({frame(1.0, 20), frame(0.5, 10)}, CursorMovementStyle::rapid, 4);
    EXPECT_EQ(xs(out), (QList<double>{0, 5, 10, 15, 20}));
}

TEST(CursorSmootherTest, MarksTheFrameNearestToEachClickWithinHalfAFrame) {
    const struct {
        double clickTime;
        qsizetype clickingFrame;  // the only output frame that is clicking, -1 for none
    } cases[] = {
        {1.000, 60},   // exactly on a frame
        {1.005, 60},   // 0.005 s after 60/60, 0.0117 s before 61/60 (window 0.00917 s)
        {1.0125, 61},  // 0.0042 s before 61/60
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clickTime);
        const QList<CursorFrame> out =
            smoother.smooth({frame(0, 0), click(c.clickTime, 100, Type::leftDown), frame(2, 200)},
                            CursorMovementStyle::rapid, 60);
        for (qsizetype i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].isClicking, i == c.clickingFrame) << i;
            EXPECT_EQ(out[i].clickType.has_value(), i == c.clickingFrame) << i;
        }
    }
}

TEST(CursorSmootherTest, TakesTheClickStateFromTheNearestEvent) {
    CursorFrame held = frame(0.5, 0);
    held.isClicking = true;
    CursorFrame otherUp = click(0.75, 0, Type::other);
    CursorFrame otherDown = click(1.0, 0, Type::other);
    otherDown.isClicking = true;
    // At 4 fps the window is 0.1375 s; 1.1875 and 1.3125 are equally near 1.25, the earlier wins.
    const QList<CursorFrame> out =
        smoother.smooth({frame(0, 0), held, otherUp, otherDown, click(1.1875, 0, Type::rightUp),
                         click(1.3125, 0, Type::rightDown), frame(2, 0)},
                        CursorMovementStyle::rapid, 4);
    ASSERT_EQ(out.size(), 9);
    const struct {
        bool isClicking;
        std::optional<Type> type;
    } expected[] = {
        {false, {}},
        {false, {}},
        {true, {}},              // 0, 0.25, 0.5: held button without a type
        {false, Type::other},    // 0.75
        {true, Type::other},     // 1.0
        {false, Type::rightUp},  // 1.25: the earlier of two equally near events
        {false, {}},
        {false, {}},
        {false, {}},
    };
    for (qsizetype i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].isClicking, expected[i].isClicking) << i;
        EXPECT_EQ(out[i].clickType, expected[i].type) << i;
    }
}

TEST(CursorSmootherTest, InterpolatesScrollDeltas) {
    CursorFrame a = frame(0, 0);
    CursorFrame b = frame(1, 0);
    b.scrollDelta = 4;
    CursorFrame c = frame(2, 0);
    c.scrollDelta = -4;
    const QList<CursorFrame> out = smoother.smooth({a, b, c}, CursorMovementStyle::rapid, 4);
    const std::optional<double> expected[] = {{}, 1, 2, 3, 4, 2, {}, -2, -4};
    ASSERT_EQ(out.size(), 9);
    for (qsizetype i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].scrollDelta, expected[i]) << i;  // exactly 0 is absent
    }
}

TEST(CursorSmootherTest, QuickCutsCornersOnce) {
    // Frames at 0, 0.25, 0.5, 0.75 (4 fps) with x 0, 0, 16, 0.
    const QList<CursorFrame> input = {frame(0, 0), frame(0.25, 0), frame(0.5, 16), frame(0.75, 0)};
    EXPECT_EQ(xs(smoother.smooth(input, CursorMovementStyle::rapid, 4)),
              (QList<double>{0, 0, 16, 0}));
    // Frame i sits at 0.25 p[i-1] + 0.75 p[i].
    EXPECT_EQ(xs(smoother.smooth(input, CursorMovementStyle::quick, 4)),
              (QList<double>{0, 0, 12, 4}));
}

TEST(CursorSmootherTest, DefaultRunsTheGaussianAfterTheChaikinPasses) {
    const QList<CursorFrame> input = {frame(0, 0), frame(0.25, 0), frame(0.5, 16), frame(0.75, 0)};
    // Two passes give 0 0 0 0 0 1 3 6 10 12 12 10 6 3 1 0; the 3-tap kernel (a, b, a) runs on
    // those and frames take points 0, 4, 8 and 12.
    const double a = 0.2256;
    const double b = 0.5488;
    const QList<double> expected = {0, a * 1, a * 6 + b * 10 + a * 12, a * 10 + b * 6 + a * 3};
    const QList<double> got = xs(smoother.smooth(input, CursorMovementStyle::default_, 4));
    ASSERT_EQ(got.size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i], expected[i], 2e-3) << i;
    }
}

TEST(CursorSmootherTest, LongTracksRunTheGaussianAfterTheChaikinPasses) {
    // Long enough that the path is cut in several pieces; every frame must still match the
    // whole path cut, then smoothed, then picked.
    QList<CursorFrame> input;
    std::vector<Point> original;
    for (int i = 0; i < 2600; ++i) {
        const Point p{(i * 37 % 11) * 10.0, (i * 5 % 7) * 3.0};
        input.append(frame(i * 0.25, p.x, p.y));
        original.push_back(p);
    }
    const struct {
        CursorMovementStyle style;
        int passes;
        double sigma;
    } cases[] = {
        {CursorMovementStyle::quick, 1, 0},
        {CursorMovementStyle::default_, 2, 0.75},
        {CursorMovementStyle::slow, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passes);
        std::vector<Point> points = original;
        for (int pass = 0; pass < c.passes; ++pass) {
            points = chaikin(points);
        }
        if (c.sigma > 0) {
            points = CursorSmoother::gaussianSmooth(points, c.sigma);
        }
        const QList<CursorFrame> out = smoother.smooth(input, c.style, 4);
        ASSERT_EQ(out.size(), input.size());
        const std::size_t stride = std::size_t{1} << c.passes;
        for (qsizetype i = 0; i < out.size(); ++i) {
            const Point want = points[stride * static_cast<std::size_t>(i)];
            ASSERT_NEAR(out[i].position.x, want.x, 1e-9) << i;
            ASSERT_NEAR(out[i].position.y, want.y, 1e-9) << i;
            ASSERT_EQ(out[i].timestamp, input[i].timestamp) << i;
        }
    }
}

TEST(CursorSmootherTest, SmoothingIntoAHeldListGivesTheSameFramesAndSparesItsSharers) {
    QList<CursorFrame> track;
    for (int i = 0; i < 3000; ++i) {
        track.append(frame(i / 50.0, (i * 37 % 11) * 10.0, (i * 5 % 7) * 3.0));
    }
    track[700] = click(track[700].timestamp, 5, Type::leftDown);
    const QList<CursorFrame> slow = smoother.smooth(track, CursorMovementStyle::slow, 60);
    const QList<CursorFrame> quick = smoother.smooth(track, CursorMovementStyle::quick, 30);

    // A held list that had a longer, different track: nothing of it may remain.
    QList<CursorFrame> held = smoother.smooth(track, CursorMovementStyle::rapid, 120);
    ASSERT_GT(held.size(), slow.size());
    smoother.smooth(track, CursorMovementStyle::slow, 60, held);
    EXPECT_EQ(held, slow);

    // Reusing it again for another style; a copy taken before keeps the earlier frames.
    const QList<CursorFrame> before = held;
    smoother.smooth(track, CursorMovementStyle::quick, 30, held);
    EXPECT_EQ(held, quick);
    EXPECT_EQ(before, slow);
    // Held storage shorter than the frames: overwritten, then grown.
    smoother.smooth(track, CursorMovementStyle::slow, 60, held);
    EXPECT_EQ(held, slow);

    // The input list itself as the destination.
    QList<CursorFrame> same = track;
    smoother.smooth(same, CursorMovementStyle::slow, 60, same);
    EXPECT_EQ(same, slow);

    // Fewer than two usable frames come back as they are, replacing what was held.
    const CursorFrame single = click(5, 42, Type::leftDown);
    smoother.smooth({single}, CursorMovementStyle::slow, 60, held);
    EXPECT_EQ(held, QList<CursorFrame>{single});
}

TEST(CursorSmootherTest, AFaultLateInALongTrackGivesTheResultOfTheRepairedTrack) {
    // The track is read once and checked as it goes, so a fault can show up after many frames
    // were written; the result must still be that of the usable frames in time order.
    QList<CursorFrame> track;
    for (int i = 0; i < 3000; ++i) {
        track.append(frame(i / 50.0, (i * 37 % 11) * 10.0, (i * 5 % 7) * 3.0));
    }
    track[2100] = click(track[2100].timestamp, 5, Type::leftDown);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        qsizetype index;
        double time;
        double x;
    } cases[] = {
        {"a time out of order", 2500, 3.0, 40},
        {"a time that is not a number", 2500, nan, 40},
        {"a position that is not a number", 2990, 59.8, nan},
        {"an unusable last frame", 2999, nan, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<CursorFrame> faulty = track;
        faulty[c.index] = frame(c.time, c.x);
        QList<CursorFrame> repaired;
        for (const CursorFrame& f : faulty) {
            if (std::isfinite(f.timestamp) && std::isfinite(f.position.x)) {
                repaired.append(f);
            }
        }
        std::stable_sort(
            repaired.begin(), repaired.end(),
            [](const CursorFrame& a, const CursorFrame& b) { return a.timestamp < b.timestamp; });
        ASSERT_NE(repaired, faulty);
        for (auto style : {CursorMovementStyle::rapid, CursorMovementStyle::slow}) {
            const QList<CursorFrame> want = smoother.smooth(repaired, style, 60);
            EXPECT_EQ(smoother.smooth(faulty, style, 60), want);
            QList<CursorFrame> held = smoother.smooth(track, CursorMovementStyle::quick, 60);
            smoother.smooth(faulty, style, 60, held);
            EXPECT_EQ(held, want);
        }
    }
}

TEST(CursorSmootherTest, GaussianKernels) {
    // An impulse in the middle shows the normalised kernel itself.
    std::vector<Point> impulse(15, Point{0, 0});
    impulse[7] = {1, 2};
    const struct {
        double sigma;
        std::vector<double> taps;
    } cases[] = {
        {0.75, {0.2256, 0.5488, 0.2256}},
        {2, {0.0702, 0.1311, 0.1907, 0.2161, 0.1907, 0.1311, 0.0702}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sigma);
        const std::vector<Point> out = CursorSmoother::gaussianSmooth(impulse, c.sigma);
        ASSERT_EQ(out.size(), impulse.size());
        const std::size_t half = c.taps.size() / 2;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::size_t k = i + half - 7;  // tap index, valid when within the kernel
            const double tap = i + half >= 7 && k < c.taps.size() ? c.taps[k] : 0.0;
            EXPECT_NEAR(out[i].x, tap, 1e-4) << i;
            EXPECT_NEAR(out[i].y, 2 * tap, 2e-4) << i;
        }
    }

    // The ends repeat the first and last points: a constant line stays constant.
    const std::vector<Point> line(5, Point{3, 4});
    for (const Point& p : CursorSmoother::gaussianSmooth(line, 2)) {
        EXPECT_NEAR(p.x, 3, 1e-12);
        EXPECT_NEAR(p.y, 4, 1e-12);
    }

    // Kernels that reach no neighbour, and trivial inputs, return the input.
    const std::vector<Point> ramp = {{0, 0}, {1, 1}, {5, 5}};
    EXPECT_EQ(CursorSmoother::gaussianSmooth(ramp, 0.3), ramp);
    EXPECT_EQ(CursorSmoother::gaussianSmooth({{7, 7}}, 2), (std::vector<Point>{{7, 7}}));
    EXPECT_TRUE(CursorSmoother::gaussianSmooth({}, 2).empty());
}

}  // namespace
}  // namespace quillorbit
