#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

namespace quillorbit {

// Places captured samples on a recording's timeline: time zero is the first sample that may
// start the timeline, and paused time is cut out. Times are nanoseconds on the media clock.
//
// A pause runs from the end of the last timeline sample (one that may start the timeline: the
// screen frames of a movie, every sample of a single-track file) received before it, its time
// plus its duration, to the first sample after the resume. So the first such sample after a
// resume follows the last one before the pause by exactly its duration, and every track keeps
// the same offset, which keeps sound and picture in step; a sound block that overlapped the
// last frame before the pause overlaps by as much after it. Within each track the
// placed times increase strictly: a sample that would not land after the track's previous one
// is dropped. A time before zero is placed at zero.
//
// Not thread-safe: its owner serialises every call (one capture thread or one lock).
class SampleRetimer {
  public:
    explicit SampleRetimer(int trackCount = 1);

    // The time on the timeline for a sample of `track` captured at `timeNs` and lasting
    // `durationNs`, or absent when it is dropped: while paused, and before the timeline has
    // started unless `mayStartTimeline`.
    std::optional<qint64> place(int track, qint64 timeNs, qint64 durationNs, bool mayStartTimeline);

    // Drops samples from now on; a second pause while paused does nothing.
    void pause();
    // Takes samples again; the pause's length is measured at the next sample.
    void resume();

    bool isPaused() const { return paused_; }
    bool hasStarted() const { return firstTime_.has_value(); }
    qint64 accumulatedPause() const { return accumulatedPause_; }

  private:
    std::optional<qint64> firstTime_;
    std::optional<qint64> lastSampleEnd_;
    std::optional<qint64> pauseStart_;
    qint64 accumulatedPause_ = 0;
    bool paused_ = false;
    QList<std::optional<qint64>> lastPlaced_;  // per track
};

}  // namespace quillorbit
