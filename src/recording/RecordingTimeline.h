#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

namespace quillorbit {

// Places captured samples on a recording's timeline by their capture times (nanoseconds on the
// media clock), whatever the order in which samples and marks arrive. Time zero is the first
// sample that may start the timeline (the pictures of a movie, every sample of a single-track
// file) and is not cut.
//
// Pause and resume are marks at a moment of the capture clock, and every track applies a mark to
// the same instant: a sample captured before a pause is kept however late it comes, one captured
// between a pause and its resume is cut, and the span between the two is taken out of the
// timeline, the same span for every track of every file, so the tracks stay in step however many
// pauses there are. The recording's stop is a pause without a resume. Sound is cut at the sample:
// a block that straddles a mark is split there, so the sound either side of a pause joins without
// a hole or an overlap. Pictures are whole: a picture is kept when it was captured before the mark.
//
// Marks that arrive late:
//  - Sound that arrives before the picture that starts a movie's timeline waits for it (within
//    kHeldSpanNs), and the part captured from that picture on is placed when it comes.
//  - A resume that arrives after samples captured after it: while a pause has no resume yet, what
//    is captured after its moment is held (verdict `held`), the last kHeldSpanNs of it (pictures:
//    the newest few of that span), rather than cut. When the
//    resume arrives, the held samples captured from its moment on are placed and the rest are let
//    go (takeReleased()); so is what is held when the file ends without a resume (the stop). Sound
//    captured after the resume that the span could not hold is counted (soundLostFrames()).
//  - A pause that arrives after samples captured after its moment were placed: those cannot be
//    taken back, so the cut begins where the last of them ends and lasts as long as the pause
//    (it ends that much after the resume). Nothing is refused, and the tracks that saw the pause
//    in time, which cut the span between the marks, stay in step with this one after the resume.
//
// Within a track, placed pictures increase strictly: a picture captured before the track's
// previous one is refused (outOfOrder); one that would land less than kPictureSpacingNs after it
// (the first after a pause may) is placed that far after it. Sound is not checked here: the movie
// writer places it by its time and counts what overlaps.
//
// Samples are named by keys of the caller's choosing; the caller keeps a held sample's data until
// takeReleased() says what became of it. Pure arithmetic on times; not thread-safe: its owner
// serialises every call.
class RecordingTimeline {
  public:
    static constexpr qint64 kNanosecondsPerSecond = 1'000'000'000;
    // What a track holds while a pause waits for its resume: what was captured in the last
    // second, ...
    static constexpr qint64 kHeldSpanNs = kNanosecondsPerSecond;
    // ... and of pictures at most this many (by default; see the constructor).
    static constexpr qsizetype kMostHeldPictures = 8;
    // The least time between two placed pictures of a track.
    static constexpr qint64 kPictureSpacingNs = 1'000'000;

    // `mostHeldPictures` (at least 1) bounds the pictures a track holds for a resume.
    explicit RecordingTimeline(int trackCount = 1, qsizetype mostHeldPictures = kMostHeldPictures);

    // Samples captured from `atNs` on are cut until the next resume. A pause while paused does
    // nothing; a mark earlier than the one before it counts as at that one.
    void pause(qint64 atNs);
    // Samples captured from `atNs` on are kept again; the samples held are decided
    // (takeReleased()). Nothing when not paused.
    void resume(qint64 atNs);
    // Cuts everything captured before the next resume(), as from before the first sample.
    void pauseFromTheStart();

    enum class Verdict {
        placed,
        beforeStart,  // the timeline had not started and this sample may not start it
        cut,          // captured while paused (the pause's resume known), or after the stop
        held,         // captured after a pause whose resume has not arrived: see takeReleased()
        outOfOrder,   // a picture captured before the track's previous one
    };
    struct PicturePlacement {
        Verdict verdict = Verdict::cut;
        qint64 placedNs = 0;  // when placed
        bool operator==(const PicturePlacement&) const = default;
    };
    PicturePlacement placePicture(int track, qint64 key, qint64 timeNs, bool mayStartTimeline);

    // A kept stretch of a block of sound: its first sample frame in the block, how many frames,
    // and where it goes on the timeline.
    struct SoundPiece {
        qint64 firstFrame = 0;
        qint64 frameCount = 0;
        qint64 placedNs = 0;
        bool operator==(const SoundPiece&) const = default;
    };
    struct SoundPlacement {
        // The kept stretches placed now, in order.
        QList<SoundPiece> pieces;
        // The rest of the block (from the pause on) is held: see takeReleased().
        bool held = false;
        bool operator==(const SoundPlacement&) const = default;
    };
    // For a block of `frameCount` sample frames at `sampleRate` captured from `timeNs` on.
    SoundPlacement placeSound(int track, qint64 key, qint64 timeNs, qint64 frameCount,
                              int sampleRate, bool mayStartTimeline);

    // What became of a held sample: placed (a picture at `placedNs`, sound in `pieces`, whose
    // frames count from the start of the block as given) or let go (cut). A block of sound may
    // be placed in part while its rest still waits (`stillHeld`): its key comes again.
    struct Release {
        qint64 key = 0;
        Verdict verdict = Verdict::cut;
        qint64 placedNs = 0;
        QList<SoundPiece> pieces;
        bool stillHeld = false;
        bool operator==(const Release&) const = default;
    };
    // The held samples of `track` decided since the last call, in the order decided: those a
    // resume placed in capture order, and those let go to make room.
    QList<Release> takeReleased(int track);
    // Lets go of every sample still held (the file ends) and returns them, all cut; what
    // takeReleased() has not taken yet stays there.
    QList<Release> releaseAll();

    // Sample frames of sound captured after a resume that the file misses because the resume
    // arrived later than the samples held could reach back.
    qint64 soundLostFrames() const { return soundLostFrames_; }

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
        qint64 lateBy = 0;         // how far `from` lies after the pause's own moment
    };
    // A sample waiting for a resume: a picture (sampleRate 0) or the frames of a block of sound
    // from `firstFrame` on.
    struct Held {
        qint64 key = 0;
        int track = 0;
        qint64 timeNs = 0;
        bool mayStartTimeline = false;
        qint64 firstFrame = 0;  // sound's
        qint64 frameCount = 0;
        int sampleRate = 0;
        qint64 startNs() const;
        qint64 endNs() const;
    };
    struct Span {
        qint64 from = 0;
        qint64 to = 0;
        int sampleRate = 0;
    };

    // The cut that holds `timeNs`, or null.
    const Cut* cutHolding(qint64 timeNs) const;
    PicturePlacement placePictureNow(int track, qint64 timeNs, bool mayStartTimeline);
    // The kept pieces of the block's frames from `firstFrame` on; `heldFrom` is set to the first
    // frame of what an open pause holds, if any.
    QList<SoundPiece> placeSoundNow(qint64 timeNs, qint64 firstFrame, qint64 frameCount,
                                    int sampleRate, bool mayStartTimeline,
                                    std::optional<qint64>* heldFrom);
    // Holds a picture, letting go of the oldest beyond the most.
    void holdPicture(const Held& picture);
    // Decides on every sample held anew, after a resume or the start of the timeline: what
    // still waits stays held.
    void releaseHeld();
    // Holds sound, letting go of what is more than kHeldSpanNs older than its end.
    void holdSound(const Held& sound);
    void letGo(qsizetype index);
    // The sample frame nearest `offsetNs` into a block, within the block.
    static qint64 frameAt(qint64 offsetNs, qint64 frameCount, int sampleRate);
    static qint64 timeOfFrame(qint64 timeNs, qint64 frame, int sampleRate);

    const qsizetype mostHeldPictures_;
    QList<Cut> cuts_;
    std::optional<qint64> origin_;
    QList<std::optional<qint64>> lastPicture_;      // per track: where the last one went
    QList<std::optional<qint64>> lastPictureTime_;  // per track: when it was captured
    // Where the latest sample placed ends in capture time (a picture: just after its start).
    std::optional<qint64> placedUntil_;
    QList<Held> held_;                // in arrival order
    QList<QList<Release>> released_;  // per track
    QList<Span> soundLetGo_;          // held sound let go to make room, since the pause
    qint64 soundLostFrames_ = 0;
};

}  // namespace quillorbit
