#include "platform/audio/AudioChunkClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace quillorbit {
namespace {

constexpr qint64 kClockTestMs = 1'000'000;

// One step of a stream: a block or a hole with the server's account of its start, or a
// discontinuity the server reported.
struct ClockStep {
    enum Kind { Block, Hole, Discontinuity } kind = Block;
    qint64 frames = 480;
    // The server's account relative to when the block was truly recorded (t = 1 s plus every
    // frame and hole before it); absent: no account.
    std::optional<qint64> accountOffsetNs = 0;
};

// `seconds` of 10 ms blocks whose accounts are off by offsetAt(t), t the time since the stream
// began when the block was recorded.
std::vector<ClockStep> clockStepsFor(double fromSeconds, double seconds,
                                     const std::function<std::optional<qint64>(double)>& offsetAt) {
    std::vector<ClockStep> steps;
    const int count = static_cast<int>(seconds * 100 + 0.5);
    for (int i = 0; i < count; ++i) {
        steps.push_back({ClockStep::Block, 480, offsetAt(fromSeconds + i / 100.0)});
    }
    return steps;
}

std::vector<ClockStep> joinClockSteps(std::initializer_list<std::vector<ClockStep>> parts) {
    std::vector<ClockStep> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A few milliseconds of jitter, the same for every run.
qint64 clockJitterNs(double t) {
    static constexpr int kJitterMs[] = {0, 2, -3, 1, -1, 3, -2};
    return kJitterMs[std::llround(t * 100) % 7] * kClockTestMs;
}

std::function<std::optional<qint64>(double)> clockSteady(qint64 offsetNs) {
    return [offsetNs](double t) { return offsetNs + clockJitterNs(t); };
}

// The stream's start as measured on a busy machine: the first 0.1 s of accounts about 95 ms
// early, then 0.1 s closing in on the truth, then right within jitter.
std::optional<qint64> clockStartUpNs(double t) {
    if (t < 0.1) {
        return -95 * kClockTestMs;
    }
    if (t < 0.2) {
        return std::llround((t - 0.2) * 950 * kClockTestMs);
    }
    return clockJitterNs(t);
}

// Whole streams, fed step by step; where the clock places the first and the last block against
// the sound truly recorded (positive: later than recorded), and the moves it counts.
TEST(AudioChunkClockTest, MovesOnlyForWhatTheServerReportsOrADriftThatStaysAMinute) {
    const qint64 ms = kClockTestMs;
    const auto jitter = clockSteady(0);
    // The strays measured in one busy 10 s run, among jittery accounts.
    const auto strays = [](double t) -> std::optional<qint64> {
        switch (static_cast<int>(std::llround(t * 100))) {
            case 150:
                return 40'400'000;
            case 400:
                return 40'700'000;
            case 401:
                return 60'000'000;
            case 900:
                return -52'500'000;
            case 901:
                return -60'000'000;
            default:
                return clockJitterNs(t);
        }
    };
    // 100 parts per million: 6 ms a minute, beyond the bound from 400 s on.
    const auto drift = [](double t) { return std::llround(t * 100'000) + clockJitterNs(t); };
    const struct {
        const char* what;
        std::vector<ClockStep> steps;
        int moves;
        qint64 forwardNs;
        qint64 backNs;
        qint64 holeNs;
        qint64 firstBlockOffNs;
        qint64 lastBlockOffNs;
        qint64 toleranceNs;
    } cases[] = {
        {"jittery accounts: every block in its place, no move", clockStepsFor(0, 5, jitter), 0, 0,
         0, 0, 0, 0, 3 * ms},
        {"accounts 95 ms off for the stream's first 0.2 s: anchored on the rest, no move",
         clockStepsFor(0, 10, clockStartUpNs), 0, 0, 0, 0, 0, 0, 3 * ms},
        {"the first account 45 ms off anchors nothing",
         joinClockSteps(
             {clockStepsFor(0, 0.01, clockSteady(45 * ms)), clockStepsFor(0.01, 3, jitter)}),
         0, 0, 0, 0, 0, 0, 3 * ms},
        {"stray accounts of 40-60 ms, as measured under load, move nothing",
         clockStepsFor(0, 10, strays), 0, 0, 0, 0, 0, 0, 3 * ms},
        {"74 ms ahead for 3 s and back, as measured at load 60: nothing moves",
         joinClockSteps({clockStepsFor(0, 2, jitter), clockStepsFor(2, 3, clockSteady(74 * ms)),
                         clockStepsFor(5, 5, jitter)}),
         0, 0, 0, 0, 0, 0, 3 * ms},
        {"100 ms behind for 30 s and back: nothing moves",
         joinClockSteps({clockStepsFor(0, 2, jitter), clockStepsFor(2, 30, clockSteady(-100 * ms)),
                         clockStepsFor(32, 5, jitter)}),
         0, 0, 0, 0, 0, 0, 3 * ms},
        {"accounts on both sides of the bound for 70 s move nothing",
         joinClockSteps(
             {clockStepsFor(0, 1, jitter), clockStepsFor(1, 70,
                                                         [](double t) -> std::optional<qint64> {
                                                             return std::llround(t * 100) % 2 == 0
                                                                        ? 50 * kClockTestMs
                                                                        : -50 * kClockTestMs;
                                                         })}),
         0, 0, 0, 0, 0, 0, 3 * ms},
        {"an offset of 100 ms that stays a minute moves the clock once, forward",
         joinClockSteps({clockStepsFor(0, 1, jitter), clockStepsFor(1, 65, clockSteady(100 * ms))}),
         1, 100 * ms, 0, 0, 0, 100 * ms, 3 * ms},
        {"a drift of 100 ppm is followed once it has stayed beyond 40 ms for a minute",
         clockStepsFor(0, 500, drift), 1, 46 * ms, 0, 0, 0, 46 * ms, 3 * ms},
        {"a drift of 100 ppm over 6 minutes stays within the bound", clockStepsFor(0, 360, drift),
         0, 0, 0, 0, 0, 0, 3 * ms},
        {"a hole moves the time on by its length and is not a move",
         joinClockSteps({clockStepsFor(0, 1, jitter),
                         {{ClockStep::Hole, 4800, 0}},
                         clockStepsFor(1.1, 3, jitter)}),
         0, 0, 0, 100 * ms, 0, 0, 3 * ms},
        {"a hole without an account moves the time on the same",
         joinClockSteps({clockStepsFor(0, 1, jitter),
                         {{ClockStep::Hole, 960, std::nullopt}},
                         clockStepsFor(1.02, 1, jitter)}),
         0, 0, 0, 20 * ms, 0, 0, 3 * ms},
        {"no account at all: anchored at the first block's arrival, 20 ms late",
         clockStepsFor(0, 3, [](double) { return std::nullopt; }), 0, 0, 0, 0, 20 * ms, 20 * ms, 0},
        {"after a discontinuity the sound is anchored on the median of the accounts after it",
         joinClockSteps({clockStepsFor(0, 1, jitter),
                         {{ClockStep::Discontinuity}},
                         clockStepsFor(1, 3, clockSteady(250 * ms))}),
         1, 250 * ms, 0, 0, 0, 250 * ms, 3 * ms},
        {"after a discontinuity a first account 150 ms off from the others does not count",
         joinClockSteps({clockStepsFor(0, 1, jitter),
                         {{ClockStep::Discontinuity}},
                         clockStepsFor(1, 0.01, clockSteady(400 * ms)),
                         clockStepsFor(1.01, 3, clockSteady(250 * ms))}),
         1, 250 * ms, 0, 0, 0, 250 * ms, 3 * ms},
        {"after a discontinuity blocks without an account wait for the accounts",
         joinClockSteps(
             {clockStepsFor(0, 1, jitter),
              {{ClockStep::Discontinuity}},
              {{ClockStep::Block, 480, std::nullopt}, {ClockStep::Block, 480, std::nullopt}},
              clockStepsFor(1.02, 1, clockSteady(-30 * ms))}),
         1, 0, 30 * ms, 0, 0, -30 * ms, 3 * ms},
        {"after a discontinuity without any account the sound goes on from the count",
         joinClockSteps({clockStepsFor(0, 1, jitter),
                         {{ClockStep::Discontinuity}},
                         clockStepsFor(1, 3, [](double) { return std::nullopt; })}),
         0, 0, 0, 0, 0, 0, 3 * ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioChunkClock clock(48000);
        qint64 recordedFrames = 0;  // sound truly recorded before the step, holes included
        // Blocks whose time the clock has not given yet: position and true time.
        std::vector<std::pair<qint64, qint64>> waiting;
        std::vector<qint64> offNs;  // each block's time less its true time, in order
        const auto timeWaiting = [&] {
            for (const auto& [position, trueNs] : waiting) {
                offNs.push_back(clock.timeOf(position) - trueNs);
            }
            waiting.clear();
        };
        for (const ClockStep& step : c.steps) {
            if (step.kind == ClockStep::Discontinuity) {
                clock.serverDiscontinuity();
                ASSERT_TRUE(clock.settled());
                timeWaiting();
                continue;
            }
            const qint64 trueNs = 1000 * ms + recordedFrames * 1'000'000'000 / 48000;
            std::optional<qint64> account;
            if (step.accountOffsetNs) {
                account = trueNs + *step.accountOffsetNs;
            }
            const qint64 arrivedNs = trueNs + 20 * ms;
            const qint64 position =
                clock.add(step.frames, step.kind == ClockStep::Hole, account, arrivedNs);
            if (step.kind == ClockStep::Block) {
                waiting.emplace_back(position, trueNs);
            }
            if (clock.settled()) {
                timeWaiting();
            }
            recordedFrames += step.frames;
        }
        clock.settleNow();
        timeWaiting();
        const AudioChunkClock::Moves& moves = clock.moves();
        EXPECT_EQ(moves.count, c.moves);
        EXPECT_NEAR(moves.forwardNs, c.forwardNs, c.toleranceNs + 1000);
        EXPECT_NEAR(moves.backNs, c.backNs, c.toleranceNs + 1000);
        EXPECT_EQ(moves.holeNs, c.holeNs);
        ASSERT_FALSE(offNs.empty());
        EXPECT_NEAR(offNs.front(), c.firstBlockOffNs, c.toleranceNs + 1000);
        EXPECT_NEAR(offNs.back(), c.lastBlockOffNs, c.toleranceNs + 1000);
        // Blocks follow each other without a gap or an overlap but where a move is counted.
        qint64 jumps = 0;
        for (size_t i = 1; i < offNs.size(); ++i) {
            jumps += std::llabs(offNs[i] - offNs[i - 1]) > 1000 ? 1 : 0;
        }
        EXPECT_EQ(jumps, c.moves);
    }
}

// The sound of a run waits for its time until the run holds half a second with ten accounts, or
// two seconds whatever it holds, or its owner cannot wait (settleNow()).
TEST(AudioChunkClockTest, SettlesARunOnceItHoldsEnoughAccounts) {
    const qint64 ms = kClockTestMs;
    const struct {
        const char* what;
        std::optional<qint64> account;  // of every block, relative to the truth
        int blocksUnsettled;            // blocks taken while the clock waits
    } cases[] = {
        {"half a second of blocks with accounts", 0, 49},
        {"blocks without an account wait up to two seconds", std::nullopt, 199},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioChunkClock clock(48000);
        EXPECT_TRUE(clock.settled()) << "nothing taken yet";
        int unsettled = 0;
        for (int i = 0; i < 300; ++i) {
            const qint64 trueNs = 1000 * ms + i * 10 * ms;
            std::optional<qint64> account;
            if (c.account) {
                account = trueNs + *c.account;
            }
            (void)clock.add(480, false, account, trueNs);
            if (clock.settled()) {
                break;
            }
            ++unsettled;
        }
        EXPECT_EQ(unsettled, c.blocksUnsettled);
    }
    AudioChunkClock early(48000);
    (void)early.add(480, false, 1000 * ms + 7 * ms, 1000 * ms);
    (void)early.add(480, false, 1010 * ms + 7 * ms, 1010 * ms);
    EXPECT_FALSE(early.settled());
    early.settleNow();
    ASSERT_TRUE(early.settled());
    EXPECT_EQ(early.timeOf(0), 1007 * ms);
    EXPECT_EQ(early.nextNs(), 1027 * ms);
}

}  // namespace
}  // namespace quillorbit
