#pragma once

#include <QtGlobal>

#include <optional>

namespace quillorbit {

// Where an audio track puts sound appended at a position (in sample frames from the track's
// start). The sound's clock jitters, so sound within half an AAC frame (kTolerance) of the end
// of what the track holds goes right after it, nothing added or left out. Sound later than that
// comes after silence that fills the gap: a gap is not a loss. Sound earlier than that overlaps
// what the track holds (its clock moved back): the part that overlaps is left out, the rest goes
// right after what the track holds. The first sound of a track comes after silence from the
// track's start to its position.
//
// A rule on numbers alone; the track keeps the samples.
class AudioPlacement {
  public:
    // Half an AAC frame, in sample frames.
    static constexpr qint64 kTolerance = 512;

    struct Verdict {
        qint64 silence = 0;  // sample frames of silence to put before the sound
        qint64 skipped = 0;  // sample frames at the sound's start that are left out
        bool operator==(const Verdict&) const = default;
    };

    // For `frames` sample frames at `position` on a track that holds `trackEnd` sample frames
    // (absent before its first sound).
    static Verdict place(std::optional<qint64> trackEnd, qint64 position, qint64 frames);
};

}  // namespace quillorbit
