#include "platform/audio/AudioChunkClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace quillorbit {
namespace {

constexpr qint64 kClockTestMs = 1'000'000;

struct Block {
    qint64 frames;
    std::optional<qint64> recordedNs;  // the server's account
    qint64 arrivedNs;
    qint64 expectedNs;
};

// Blocks of 480 frames (10 ms at 48 kHz) from t = 1 s, each with what the server says and when it
// arrived; the clock gives the time expected.
TEST(AudioChunkClockTest, TimesBlocksByTheSamplesDeliveredWhateverOneAccountSays) {
    const qint64 ms = kClockTestMs;
    const struct {
        const char* what;
        std::vector<Block> blocks;
    } cases[] = {
        {"back to back, however late each arrives and whatever the server's jitter",
         {{480, 1000 * ms, 1015 * ms, 1000 * ms},
          {480, 1012 * ms, 1300 * ms, 1010 * ms},
          {43, 1018 * ms, 1301 * ms, 1020 * ms},
          {480, 1000 * ms, 1302 * ms, 1020 * ms + 895'833}}},
        {"the first block anchors at its arrival when the server has no account yet",
         {{480, std::nullopt, 1000 * ms, 1000 * ms},
          {480, std::nullopt, 1500 * ms, 1010 * ms},
          {480, 1010 * ms, 1501 * ms, 1020 * ms}}},
        {"one account far ahead or behind moves nothing",
         {{480, 1000 * ms, 1015 * ms, 1000 * ms},
          {480, 1500 * ms, 1025 * ms, 1010 * ms},
          {480, 520 * ms, 1035 * ms, 1020 * ms},
          {480, 1030 * ms, 1045 * ms, 1030 * ms}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioChunkClock clock(48000);
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const Block& b = c.blocks[i];
            EXPECT_EQ(clock.timeBlock(b.frames, b.recordedNs, b.arrivedNs), b.expectedNs) << i;
        }
        EXPECT_EQ(clock.moves().count, 0);
    }
}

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
                                     const std::function<qint64(double)>& offsetAt) {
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

// A few milliseconds of jitter, the same for every run, none on the first block.
qint64 clockJitterNs(double t) {
    static constexpr int kJitterMs[] = {0, 2, -3, 1, -1, 3, -2};
    return kJitterMs[std::llround(t * 100) % 7] * kClockTestMs;
}

// Whole streams: the moves the clock counts, and where its last block lands against the sound
// truly recorded (positive: later than recorded).
TEST(AudioChunkClockTest, MovesOnlyForWhatTheServerReportsOrADriftThatStays) {
    const qint64 ms = kClockTestMs;
    const auto steady = [](qint64 offset) { return [offset](double) { return offset; }; };
    const auto jitter = [](double t) { return clockJitterNs(t); };
    // The strays measured in one busy 10 s run, among jittery accounts.
    const auto strays = [](double t) -> qint64 {
        const int block = static_cast<int>(std::llround(t * 100));
        switch (block) {
            case 150:
                return 40'400'000;
            case 400:
                return 40'700'000;
            case 401:
                return 60'000'000;
            case 650:
                return 40'500'000;
            case 900:
                return -52'500'000;
            case 901:
                return -60'000'000;
            default:
                return clockJitterNs(t);
        }
    };
    const struct {
        const char* what;
        std::vector<ClockStep> steps;
        int moves;
        qint64 forwardNs;
        qint64 backNs;
        qint64 holeNs;
        qint64 lastBlockOffNs;
    } cases[] = {
        {"stray accounts of ±40-60 ms, as measured under load, move nothing",
         clockStepsFor(0, 10, strays), 0, 0, 0, 0, 0},
        {"a burst of accounts 55 ms ahead for 1.5 s moves nothing",
         joinClockSteps({clockStepsFor(0, 1, jitter), clockStepsFor(1, 1.5, steady(55 * ms)),
                         clockStepsFor(2.5, 3, jitter)}),
         0, 0, 0, 0, 0},
        {"accounts on both sides of the bound for 3 s move nothing",
         joinClockSteps({clockStepsFor(0, 0.01, steady(0)),
                         clockStepsFor(0.01, 3,
                                       [](double t) {
                                           return std::llround(t * 100) % 2 == 0
                                                      ? 50 * kClockTestMs
                                                      : -50 * kClockTestMs;
                                       })}),
         0, 0, 0, 0, 0},
        {"a steady offset of 100 ms over 3 s moves the clock once, forward",
         joinClockSteps(
             {clockStepsFor(0, 0.01, steady(0)), clockStepsFor(0.01, 3, steady(100 * ms))}),
         1, 100 * ms, 0, 0, 100 * ms},
        {"a steady offset of -100 ms over 3 s moves the clock once, back",
         joinClockSteps(
             {clockStepsFor(0, 0.01, steady(0)), clockStepsFor(0.01, 3, steady(-100 * ms))}),
         1, 0, 100 * ms, 0, -100 * ms},
        {"a first account 45 ms off is corrected once the others have disagreed for 2 s",
         joinClockSteps(
             {clockStepsFor(0, 0.01, steady(45 * ms)), clockStepsFor(0.01, 3, steady(0))}),
         1, 0, 45 * ms, 0, 0},
        // 10 ms/s: beyond 40 ms from 4.01 s, all of 2 s beyond it at 6.01 s, when the median of
        // the run (at 5.01 s) is 50.1 ms; 10 ms off again at 6.01 s, 29.9 ms at 7.99 s.
        {"a slow drift moves the clock once it has stayed beyond the bound for 2 s",
         clockStepsFor(0, 8, [](double t) { return std::llround(t * 10 * ms); }), 1, 50'100'000, 0,
         0, 50'100'000},
        {"a drift of 30 ms stays within the bound",
         clockStepsFor(0, 8, [](double t) { return std::llround(t * 3.75 * ms); }), 0, 0, 0, 0, 0},
        {"a hole moves the time on by its length and is not a move",
         joinClockSteps({clockStepsFor(0, 1, jitter),
                         {{ClockStep::Hole, 4800, 0}},
                         clockStepsFor(1.1, 3, jitter)}),
         0, 0, 0, 100 * ms, 0},
        {"a hole without an account moves the time on the same",
         joinClockSteps({clockStepsFor(0, 1, jitter),
                         {{ClockStep::Hole, 960, std::nullopt}},
                         clockStepsFor(1.02, 1, jitter)}),
         0, 0, 0, 20 * ms, 0},
        {"after a discontinuity the next block takes the server's account, once",
         joinClockSteps(
             {clockStepsFor(0, 1, jitter),
              {{ClockStep::Discontinuity}},
              clockStepsFor(1, 1, steady(250 * ms)),
              clockStepsFor(2, 1, [](double t) { return 250 * kClockTestMs + clockJitterNs(t); })}),
         1, 250 * ms, 0, 0, 250 * ms},
        {"after a discontinuity blocks without an account wait for one",
         joinClockSteps(
             {clockStepsFor(0, 1, steady(0)),
              {{ClockStep::Discontinuity}},
              {{ClockStep::Block, 480, std::nullopt}, {ClockStep::Block, 480, std::nullopt}},
              clockStepsFor(1.07, 1, steady(-30 * ms))}),
         1, 0, 30 * ms, 0, -30 * ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioChunkClock clock(48000);
        qint64 recordedFrames = 0;  // sound truly recorded before the step, holes included
        qint64 lastOffNs = 0;
        for (const ClockStep& step : c.steps) {
            if (step.kind == ClockStep::Discontinuity) {
                clock.serverDiscontinuity();
                continue;
            }
            const qint64 trueNs = 1000 * ms + recordedFrames * 1'000'000'000 / 48000;
            std::optional<qint64> account;
            if (step.accountOffsetNs) {
                account = trueNs + *step.accountOffsetNs;
            }
            const qint64 arrivedNs = trueNs + 20 * ms;
            const qint64 start = step.kind == ClockStep::Hole
                                     ? clock.timeHole(step.frames, account, arrivedNs)
                                     : clock.timeBlock(step.frames, account, arrivedNs);
            if (step.kind == ClockStep::Block) {
                lastOffNs = start - trueNs;
            }
            recordedFrames += step.frames;
        }
        const AudioChunkClock::Moves& moves = clock.moves();
        EXPECT_EQ(moves.count, c.moves);
        EXPECT_NEAR(moves.forwardNs, c.forwardNs, 1000);
        EXPECT_NEAR(moves.backNs, c.backNs, 1000);
        EXPECT_EQ(moves.holeNs, c.holeNs);
        EXPECT_NEAR(lastOffNs, c.lastBlockOffNs, 1000);
    }
}

}  // namespace
}  // namespace quillorbit
