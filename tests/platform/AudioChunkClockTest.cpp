#include "platform/audio/AudioChunkClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quillorbit {
namespace {

struct Block {
    qint64 frames;
    std::optional<qint64> recordedNs;  // the server's account
    qint64 arrivedNs;
    qint64 expectedNs;
};

// Blocks of 480 frames (10 ms at 48 kHz) from t = 1 s, each with what the server says and when it
// arrived; the clock gives the time expected.
TEST(AudioChunkClockTest, TimesBlocksByTheSamplesDeliveredUnlessTheServerDisagrees) {
    const qint64 ms = 1'000'000;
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
          {480, 1100 * ms, 1501 * ms, 1100 * ms}}},
        {"time the server did not record moves the clock on",
         {{480, 1000 * ms, 1015 * ms, 1000 * ms},
          {480, 1010 * ms + AudioChunkClock::kResyncNs + 1, 2000 * ms,
           1010 * ms + AudioChunkClock::kResyncNs + 1},
          {480, std::nullopt, 2001 * ms, 1020 * ms + AudioChunkClock::kResyncNs + 1}}},
        {"a server account that far behind the count moves it back",
         {{480, 1000 * ms, 1015 * ms, 1000 * ms},
          {480, 1010 * ms - AudioChunkClock::kResyncNs, 1025 * ms, 1010 * ms},
          {480, 1020 * ms - AudioChunkClock::kResyncNs - 1, 1035 * ms,
           1020 * ms - AudioChunkClock::kResyncNs - 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioChunkClock clock(48000);
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const Block& b = c.blocks[i];
            EXPECT_EQ(clock.timeBlock(b.frames, b.recordedNs, b.arrivedNs), b.expectedNs) << i;
        }
    }
}

}  // namespace
}  // namespace quillorbit
