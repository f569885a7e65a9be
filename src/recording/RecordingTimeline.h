#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

namespace quillorbit {

// Places captured samples on a recording's timeline by their capture times (nanoseconds on the
// media clock), whenever they arrive. Time zero is the first sample that may start the timeline
// (the screen frames of a movie, every sample of a single-track file) and is not cut.
//
// Pause and resume are marks at a moment of the capture clock, not of arrival: a sample captured
// before a pause is kept however late it comes, one captured between a pause and its resume is
// cut, and the span between the two is taken out of the timeline, the same for every track, so
// the tracks stay in step. A recording's stop is a pause without a resume. Sound is cut at the
// sample: a block that straddles a mark is split there, so the sound either side of a pause
// joins without a hole or an overlap. Pictures are whole: a frame is kept when it was captured
// before the mark.
//
// With `onFrameTicks`, the frames that start the timeline come on a fixed tick (the first frame's
// time plus whole multiples of its duration) and each mark moves to the next tick: a pause then
// runs from the end of the last frame before it to the first frame after the resume, so that
// frame follows the last one before the pause by exactly its duration.
//
// Within a track, placed pictures increase strictly: a picture that would not land after the
// track's previous one is refused (outOfOrder). Sound is not checked here: the movie writer
// places it by its time and counts what overlaps.
//
// Pure arithmetic; not thread-safe: its owner serialises every call.
class RecordingTimeline {
  public:
    static constexpr qint64 kNanosecondsPerSecond = 1'000'000'000;

    explicit RecordingTimeline(int trackCount = 1, bool onFrameTicks = false);

    // Samples captured from `atNs` on are cut until the next resume. A pause while paused does
    // nothing; a mark earlier than the one before it counts as at that one.
    void pause(qint64 atNs);
    // Samples captured from `atNs` on are kept again. Nothing when not paused.
    void resume(qint64 atNs);
    // Cuts everything captured before the next resume(), as from before the first sample.
    void pauseFromTheStart();

    enum class Verdict {
        placed,
        beforeStart,  // the timeline had not started and this sample may not start it
        cut,          // captured while paused, or after the stop
        outOfOrder,   // a picture that would not follow the track's previous one
    };
    struct PicturePlacement {
        Verdict verdict = Verdict::cut;
        qint64 placedNs = 0;  // when placed
    };
    PicturePlacement placePicture(int track, qint64 timeNs, qint64 durationNs,
                                  bool mayStartTimeline);

    // A kept stretch of a block of sound: its first sample frame in the block, how many frames,
    // and where it goes on the timeline.
    struct SoundPiece {
        qint64 firstFrame = 0;
        qint64 frameCount = 0;
        qint64 placedNs = 0;
        bool operator==(const SoundPiece&) const = default;
    };
    // The kept stretches of a block of `frameCount` sample frames at `sampleRate` captured from
    // `timeNs` on, in order; none when the whole block is cut or before the timeline.
    QList<SoundPiece> placeSound(qint64 timeNs, qint64 frameCount, int sampleRate,
                                 bool mayStartTimeline);

    bool isPaused() const;
    bool hasStarted() const { return origin_.has_value(); }
    // Where a moment of the capture clock falls on the timeline (cut time taken out); absent
    // before the timeline started.
    std::optional<qint64> timelineTimeOf(qint64 timeNs) const;
    // The cut time taken out of the timeline before `timeNs`.
    qint64 cutBefore(qint64 timeNs) const;

  private:
    struct Cut {
        qint64 from = 0;
        std::optional<qint64> to;  // absent while paused
    };

    qint64 onTick(qint64 timeNs) const;
    qint64 cutStart(const Cut& cut) const;
    std::optional<qint64> cutEnd(const Cut& cut) const;
    // The cut that holds `timeNs`, or null. Marks move to ticks only once the timeline started.
    const Cut* cutHolding(qint64 timeNs) const;
    // The sample frame nearest `offsetNs` into a block, within the block.
    static qint64 frameAt(qint64 offsetNs, qint64 frameCount, int sampleRate);

    const bool onFrameTicks_;
    QList<Cut> cuts_;
    std::optional<qint64> origin_;
    std::optional<qint64> tick_;
    QList<std::optional<qint64>> lastPicture_;  // per track
};

}  // namespace quillorbit
