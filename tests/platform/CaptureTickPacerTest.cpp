#include "platform/capture/TickPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace quillorbit {
namespace {

constexpr qint64 kMs = 1'000'000;
constexpr qint64 kStart = 5'000 * kMs;
constexpr qint64 kMaxLag = 100 * kMs;

struct PacedRun {
    std::vector<qint64> ticks;  // delivered, in order
    std::vector<qint64> grabs;  // when each was grabbed
    qint64 late = 0;
    qint64 skipped = 0;
};

// Drives a pacer as the capture thread does: it wakes at wakeTime(), later by the stall given
// for the tick due then, grabs and delivers, until `ticks` ticks have passed.
PacedRun simulate(int fps, const std::map<qint64, qint64>& stallAtTick, qint64 ticks) {
    TickPacer pacer(fps, kStart, kMaxLag);
    PacedRun run;
    while (pacer.tick() < ticks) {
        const auto stall = stallAtTick.find(pacer.tick());
        const qint64 now = pacer.wakeTime() + (stall == stallAtTick.end() ? 0 : stall->second);
        const TickPacer::Grab grab = pacer.grabbing(now);
        EXPECT_EQ(pacer.tick(), grab.tick);
        run.ticks.push_back(grab.tick);
        run.grabs.push_back(now);
        run.late += grab.late ? 1 : 0;
        run.skipped += grab.skipped;
        pacer.delivered();
    }
    return run;
}

TEST(CaptureTickPacerTest, LateTicksAreGrabbedHalfATickApartUntilTheLagGrowsTooLong) {
    struct Case {
        const char* name;
        int fps;
        std::map<qint64, qint64> stalls;
        qint64 late;
        qint64 skipped;
        qint64 caughtUpBy;  // the first tick grabbed at its own time again after the stall
    };
    const Case cases[] = {
        {"on time", 60, {}, 0, 0, 0},
        // 30 ms at 60 fps: ticks 10 and 11 are grabbed a whole tick late, 12 and 13 less,
        // 14 on time.
        {"short stall", 60, {{10, 30 * kMs}}, 2, 0, 14},
        // 80 ms at 30 fps stays within the lag: nothing is skipped.
        {"stall within the lag", 30, {{5, 80 * kMs}}, 3, 0, 10},
        // 255 ms at 60 fps: past the lag, the grab takes tick 25 (250 ms) instead of 10 and
        // ticks 10...24 are skipped; tick 26 is on time.
        {"long stall", 60, {{10, 255 * kMs}}, 0, 15, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 tick = 1'000'000'000 / c.fps;
        const PacedRun run = simulate(c.fps, c.stalls, 60);
        EXPECT_EQ(run.late, c.late);
        EXPECT_EQ(run.skipped, c.skipped);
        // Every tick up to the end is delivered or skipped, in order.
        EXPECT_EQ(static_cast<qint64>(run.ticks.size()) + run.skipped, 60);
        TickPacer clock(c.fps, kStart, kMaxLag);
        for (size_t i = 0; i < run.ticks.size(); ++i) {
            const qint64 lag = run.grabs[i] - clock.tickTime(run.ticks[i]);
            EXPECT_GE(lag, 0) << "tick " << run.ticks[i];
            EXPECT_LE(lag, kMaxLag) << "tick " << run.ticks[i];
            if (i > 0) {
                EXPECT_GT(run.ticks[i], run.ticks[i - 1]);
                EXPECT_GE(run.grabs[i] - run.grabs[i - 1], tick / 2) << "tick " << run.ticks[i];
            }
            if (run.ticks[i] >= c.caughtUpBy) {
                EXPECT_EQ(lag, 0) << "tick " << run.ticks[i];
            }
        }
        const auto caughtUp = std::find(run.ticks.begin(), run.ticks.end(), c.caughtUpBy);
        ASSERT_NE(caughtUp, run.ticks.end());
        if (caughtUp != run.ticks.begin()) {
            const size_t before = static_cast<size_t>(caughtUp - run.ticks.begin()) - 1;
            EXPECT_GT(run.grabs[before] - clock.tickTime(run.ticks[before]), 0);
        }
    }
}

}  // namespace
}  // namespace quillorbit
