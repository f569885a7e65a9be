/*
 * Runs a table of cases through AudioPlacement::place and compares the whole verdict, silence to
 * insert and sound to skip, which depends only on where the track ends, where the new sound starts
 * and how long it is.
 */
#include "platform/media/AudioPlacement.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillorbit;

namespace {

TEST(MediaAudioPlacementTest, EachVerdictOnPositionsAlone) {
    // 2048 sample frames appended; the tolerance is half an AAC frame (512).
    const std::nullopt_t none = std::nullopt;
    // Past the tolerance the full distance counts, not the excess: 513 gives 513, not 1. An
    // overlap of 9600 - 4800 = 4800 is capped at the 2048 appended.
    const struct {
        const char* what;
        std::optional<qint64> trackEnd;
        qint64 position;
        qint64 silence;
        qint64 skipped;
    } cases[] = {
        {"the first sound at the start", none, 0, 0, 0},
        {"the first sound later: silence before it", none, 4800, 4800, 0},
        {"right after what the track holds", 9600, 9600, 0, 0},
        {"a gap of half an AAC frame is absorbed", 9600, 9600 + 512, 0, 0},
        {"a longer gap becomes silence", 9600, 9600 + 513, 513, 0},
        {"a gap of a second becomes silence", 9600, 57600, 48000, 0},
        {"an overlap of half an AAC frame is absorbed", 9600, 9600 - 512, 0, 0},
        {"a longer overlap is left out", 9600, 9600 - 513, 0, 513},
        {"sound wholly overlapped is left out whole", 9600, 4800, 0, 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AudioPlacement::place(c.trackEnd, c.position, 2048),
                  (AudioPlacement::Verdict{c.silence, c.skipped}));
    }
}

}  // namespace
