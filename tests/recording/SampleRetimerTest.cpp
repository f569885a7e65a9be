#include "recording/SampleRetimer.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

constexpr qint64 kMs = 1'000'000;

TEST(SampleRetimerTest, FirstSampleIsZeroAndLaterOnesKeepTheirDistance) {
    SampleRetimer r;
    EXPECT_EQ(r.place(0, 5000 * kMs, 10 * kMs, true), 0);
    EXPECT_EQ(r.place(0, 5010 * kMs, 10 * kMs, true), 10 * kMs);
    EXPECT_EQ(r.place(0, 5100 * kMs, 10 * kMs, true), 100 * kMs);
}

TEST(SampleRetimerTest, FirstSampleAfterAResumeFollowsTheLastOneBeforeThePauseByItsDuration) {
    SampleRetimer r;
    ASSERT_EQ(r.place(0, 1000 * kMs, 20 * kMs, true), 0);
    ASSERT_EQ(r.place(0, 1020 * kMs, 20 * kMs, true), 20 * kMs);
    r.pause();
    EXPECT_FALSE(r.place(0, 1040 * kMs, 20 * kMs, true).has_value());  // dropped while paused
    EXPECT_FALSE(r.place(0, 5000 * kMs, 20 * kMs, true).has_value());
    r.resume();
    EXPECT_EQ(r.place(0, 11020 * kMs, 20 * kMs, true), 40 * kMs);  // 10 s pause left no gap
    EXPECT_EQ(r.place(0, 11040 * kMs, 20 * kMs, true), 60 * kMs);
    EXPECT_EQ(r.accumulatedPause(), 10980 * kMs - 1000 * kMs);
}

TEST(SampleRetimerTest, TimesIncreaseStrictlyInEveryTrackAcrossPauses) {
    // Video ticks every 16 ms and audio blocks of 10 ms interleave; three pauses of several
    // lengths, each resumed by a different track.
    SampleRetimer r(2);
    qint64 lastPlaced[2] = {-1, -1};
    qint64 t = 7 * kMs;
    for (int step = 0; step < 400; ++step) {
        if (step == 100 || step == 200 || step == 300) {
            r.pause();
        }
        if (step == 130 || step == 210 || step == 340) {
            r.resume();
        }
        const int track = step % 3 == 0 ? 0 : 1;
        const qint64 duration = track == 0 ? 16 * kMs : 10 * kMs;
        // Audio times may lag the frame that arrived before them.
        const qint64 time = t - (track == 1 ? 3 * kMs : 0);
        if (const auto placed = r.place(track, time, duration, track == 0)) {
            EXPECT_GT(*placed, lastPlaced[track]) << "step " << step;
            lastPlaced[track] = *placed;
        }
        t += 6 * kMs;
    }
    EXPECT_GT(lastPlaced[0], 0);
    EXPECT_GT(lastPlaced[1], 0);
}

TEST(SampleRetimerTest, SamplesThatCannotStartTheTimelineWaitForOneThatCan) {
    SampleRetimer r(2);
    EXPECT_FALSE(r.place(1, 100 * kMs, 10 * kMs, false).has_value());
    EXPECT_FALSE(r.hasStarted());
    EXPECT_EQ(r.place(0, 120 * kMs, 16 * kMs, true), 0);
    // An audio block captured just before the first frame lands at zero.
    EXPECT_EQ(r.place(1, 115 * kMs, 10 * kMs, false), 0);
    EXPECT_EQ(r.place(1, 125 * kMs, 10 * kMs, false), 5 * kMs);
    // A block that would not come after the track's previous one is dropped.
    EXPECT_FALSE(r.place(1, 124 * kMs, 10 * kMs, false).has_value());
}

TEST(SampleRetimerTest, PauseBeforeTheFirstSampleCutsNothingFromTheTimeline) {
    SampleRetimer r;
    r.pause();
    EXPECT_FALSE(r.place(0, 100 * kMs, 10 * kMs, true).has_value());
    r.resume();
    EXPECT_EQ(r.place(0, 900 * kMs, 10 * kMs, true), 0);
    EXPECT_EQ(r.place(0, 910 * kMs, 10 * kMs, true), 10 * kMs);
}

TEST(SampleRetimerTest, PausingAgainBeforeAnySampleContinuesThePendingPause) {
    SampleRetimer r;
    ASSERT_EQ(r.place(0, 0, 10 * kMs, true), 0);
    r.pause();
    r.resume();
    r.pause();
    EXPECT_FALSE(r.place(0, 500 * kMs, 10 * kMs, true).has_value());
    r.resume();
    EXPECT_EQ(r.place(0, 2000 * kMs, 10 * kMs, true), 10 * kMs);
}

}  // namespace
}  // namespace quillorbit
