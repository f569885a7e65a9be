#pragma once

#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <span>

namespace quillorbit {

// Which frames a real-time video queue lets go when its encoder falls behind. A recording's
// frames come at the screen's rate whatever the encoder does; the queue between them holds at
// most `capacity` frames, whose times lie less than `span` apart. A new frame is always taken
// (so the movie's last picture stays near its end) and room is made for it:
//  - a queued frame `span` or more older than the new one goes first (the encoder is that far
//    behind; what a process that dies loses stays within the span);
//  - in a full queue, the frame whose going leaves the shortest gap between the frames around it
//    goes (the frame the encoder took last and the new one included as neighbours), the oldest of
//    equal ones. The frames kept so stay evenly spread in media time, so an encoder that takes a
//    frame every 1/r seconds gives a movie of about r pictures a second, each second alike,
//    rather than runs of pictures and seconds of none.
// Some frames may not go: the first ones at the front (the movie's first frame, which sets its
// time zero, until the encoder takes it) and one that is busy (being converted for the encoder:
// were it let go, a converter slower than the frames would never finish one). When nothing else
// may go, the new frame is the one dropped.
//
// A rule on times alone: the caller keeps the frames and applies the verdicts. Times are in any
// one unit, in increasing order. Not thread-safe; its owner serialises every call.
class FrameThinning {
  public:
    // `span` 0: no bound on the times held. `capacity` at least 1.
    FrameThinning(qint64 span, size_t capacity);

    // The frames waiting, oldest first, and what may not go.
    struct Queue {
        std::span<const qint64> times;
        size_t pinned = 0;                // the first `pinned` may not go
        std::optional<size_t> busy;       // nor this one
        std::optional<qint64> lastTaken;  // the frame the encoder took last, if any
    };

    struct Verdict {
        enum class Kind {
            Fits,     // queue the new frame
            LetGo,    // remove the queued frame at `index`, then ask again
            DropNew,  // the new frame finds no room and is dropped
        };
        Kind kind = Kind::Fits;
        size_t index = 0;
    };

    // For a frame at `incoming` about to join `queue`.
    Verdict admit(const Queue& queue, qint64 incoming) const;
    // Whether a frame at `incoming` would join `queue` without any frame going.
    bool fitsWithoutLettingGo(const Queue& queue, qint64 incoming) const;

    qint64 span() const { return span_; }
    size_t capacity() const { return capacity_; }

  private:
    std::optional<size_t> oldestThatMayGo(const Queue& queue) const;
    bool tooOld(const Queue& queue, qint64 incoming) const;

    qint64 span_;
    size_t capacity_;
};

}  // namespace quillorbit
