/*
 * Maps the capture times of pictures and sound from several tracks onto one timeline that starts
 * at zero and leaves out the pauses. The first sample allowed to start it fixes the origin; later
 * ones are placed at their distance from it, less the cuts in between. Samples that meet an open
 * pause, and sound that comes before there is an origin, are held until a resume or the origin
 * decides about them. Their outcome is queued per track under the caller's key, so callers must
 * collect it besides reading the direct results.
 */
#include "recording/RecordingTimeline.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quillorbit {

// At least one track and one held picture are assumed, whatever is passed, so the per-track lists
// are not empty.
RecordingTimeline::RecordingTimeline(int trackCount, qsizetype mostHeldPictures)
    : mostHeldPictures_(std::max<qsizetype>(1, mostHeldPictures)),
      lastPicture_(std::max(1, trackCount)),
      lastPictureTime_(std::max(1, trackCount)),
      released_(std::max(1, trackCount)) {}

qint64 RecordingTimeline::Held::startNs() const {
    // Pictures are held with a sample rate of 0 and count as a single moment.
    return sampleRate > 0 ? timeOfFrame(timeNs, firstFrame, sampleRate) : timeNs;
}

qint64 RecordingTimeline::Held::endNs() const {
    return sampleRate > 0 ? timeOfFrame(timeNs, frameCount, sampleRate) : timeNs;
}

qint64 RecordingTimeline::timeOfFrame(qint64 timeNs, qint64 frame, int sampleRate) {
    // The division drops fractions: frame 1 at 48000 Hz is 20833 ns after the start.
    return timeNs + frame * kNanosecondsPerSecond / sampleRate;
}

// Rounds to the nearest frame, which undoes the truncation in timeOfFrame(): 20833 ns at 48000 Hz
// gives frame 1, where plain division would give 0. The result may equal `frameCount`, meaning the
// end of the block.
qint64 RecordingTimeline::frameAt(qint64 offsetNs, qint64 frameCount, int sampleRate) {
    const qint64 frame =
        (offsetNs * sampleRate + kNanosecondsPerSecond / 2) / kNanosecondsPerSecond;
    return std::clamp<qint64>(frame, 0, frameCount);
}

void RecordingTimeline::pause(qint64 atNs) {
    if (isPaused()) {
        return;
    }
    if (!cuts_.isEmpty()) {
        // A pause cannot begin inside the cut before it, which keeps the cuts in order and apart.
        atNs = std::max(atNs, *cuts_.last().to);
    }
    // Samples captured after the moment may have been placed already: the cut begins after them.
    const qint64 from = std::max(atNs, placedUntil_.value_or(atNs));
    // The delay is remembered so that resume() can add it to the end. Paused at 100 with samples
    // placed until 130, then resumed at 200, the cut runs from 130 to 230 and still removes 100.
    cuts_.append(Cut{from, std::nullopt, from - atNs});
}

void RecordingTimeline::resume(qint64 atNs) {
    if (!isPaused()) {
        return;
    }
    Cut& open = cuts_.last();
    // A resume earlier than the cut's beginning gives an empty cut, which holds no time and
    // removes nothing.
    open.to = std::max(atNs + open.lateBy, open.from);
    const qint64 resumedAt = *open.to;

    // Sound captured after the resume that was let go while waiting for it is missing.
    for (const Span& span : std::as_const(soundLetGo_)) {
        // Only the part after the resume counts as lost; what lies before it would have been cut
        // anyway.
        const qint64 from = std::max(span.from, resumedAt);
        if (span.to > from) {
            soundLostFrames_ += (span.to - from) * span.sampleRate / kNanosecondsPerSecond;
        }
    }
    soundLetGo_.clear();
    releaseHeld();
}

void RecordingTimeline::releaseHeld() {
    // The list is emptied first because placing can add to it again, and placePictureNow() can
    // call this method in turn when it sets the origin.
    const QList<Held> held = std::exchange(held_, {});
    for (Held sample : held) {
        Release release{sample.key, Verdict::cut, 0, {}, false};
        if (sample.sampleRate > 0) {
            std::optional<qint64> heldFrom;
            release.pieces = placeSoundNow(sample.timeNs, sample.firstFrame, sample.frameCount,
                                           sample.sampleRate, sample.mayStartTimeline, &heldFrom);
            release.verdict = release.pieces.isEmpty() ? Verdict::cut : Verdict::placed;
            if (heldFrom) {
                release.stillHeld = true;
                sample.firstFrame = *heldFrom;
                // The rest of the block waits on under the same key, starting at the first frame
                // not yet dealt with.
                held_.append(sample);
            }
        } else {
            const PicturePlacement placement =
                placePictureNow(sample.track, sample.timeNs, sample.mayStartTimeline);
            release.verdict = placement.verdict;
            release.placedNs = placement.placedNs;
        }
        // A block that is held again with nothing placed is not reported yet. One placed in part
        // is reported now with `stillHeld` set, and again later.
        if (release.verdict == Verdict::placed || !release.stillHeld) {
            released_[sample.track].append(release);
        }
    }
}

void RecordingTimeline::pauseFromTheStart() {
    if (cuts_.isEmpty()) {
        // Beginning at the lowest possible time, the cut covers whatever was captured before the
        // first resume.
        cuts_.append(Cut{std::numeric_limits<qint64>::min(), std::nullopt, 0});
    }
}

bool RecordingTimeline::isPaused() const {
    // Only the last cut can be open, since pause() adds none while one is.
    return !cuts_.isEmpty() && !cuts_.last().to;
}

const RecordingTimeline::Cut* RecordingTimeline::cutHolding(qint64 timeNs) const {
    for (const Cut& cut : cuts_) {
        // The end is exclusive: a sample captured exactly at the resume is kept.
        if (timeNs >= cut.from && (!cut.to || timeNs < *cut.to)) {
            return &cut;
        }
    }
    return nullptr;
}

qint64 RecordingTimeline::cutBefore(qint64 timeNs) const {
    if (!origin_) {
        return 0;
    }
    qint64 total = 0;
    for (const Cut& cut : cuts_) {
        if (cut.to && *cut.to <= timeNs && *cut.to > *origin_) {
            // Only the part of a cut after the origin counts, which also keeps the lowest possible
            // start out of the subtraction. With the origin at 100 and a cut from 150 to 250, time
            // 300 has 100 cut before it and lands at 100.
            total += *cut.to - std::max(cut.from, *origin_);
        }
    }
    return total;
}

std::optional<qint64> RecordingTimeline::timelineTimeOf(qint64 timeNs) const {
    if (!origin_) {
        return std::nullopt;
    }
    return std::max<qint64>(0, timeNs - *origin_ - cutBefore(timeNs));
}

RecordingTimeline::PicturePlacement RecordingTimeline::placePicture(int track, qint64 key,
                                                                    qint64 timeNs,
                                                                    bool mayStartTimeline) {
    if (track < 0 || track >= lastPicture_.size()) {
        return {Verdict::outOfOrder};
    }
    const Cut* cut = cutHolding(timeNs);
    // While the pause is open its end is unknown, and the picture may prove to be captured after
    // the resume, so it waits instead of being dropped.
    if (cut && !cut->to) {
        holdPicture(Held{key, track, timeNs, mayStartTimeline, 0, 0, 0});
        return {Verdict::held};
    }
    return placePictureNow(track, timeNs, mayStartTimeline);
}

RecordingTimeline::PicturePlacement RecordingTimeline::placePictureNow(int track, qint64 timeNs,
                                                                       bool mayStartTimeline) {
    if (!origin_) {
        if (!mayStartTimeline) {
            return {Verdict::beforeStart};
        }
        if (cutHolding(timeNs)) {
            return {Verdict::cut};
        }
        origin_ = timeNs;
        // Sound that came before the picture that starts the timeline, captured after it.
        releaseHeld();
    } else if (cutHolding(timeNs)) {
        return {Verdict::cut};
    }
    if (timeNs < *origin_) {
        return {Verdict::beforeStart};
    }
    std::optional<qint64>& previousTime = lastPictureTime_[track];
    std::optional<qint64>& previous = lastPicture_[track];
    // Capture times within a track must rise; a repeated time is refused as well.
    if (previousTime && timeNs <= *previousTime) {
        return {Verdict::outOfOrder};
    }
    qint64 placed = timeNs - *origin_ - cutBefore(timeNs);
    if (previous) {
        // A cut can bring two pictures almost together. With the origin at 0, a picture at 100 and
        // a cut from 101 to 200, one captured at 200 would land at 101; it is moved to the set
        // spacing after the first.
        placed = std::max(placed, *previous + kPictureSpacingNs);
    }
    previous = placed;
    previousTime = timeNs;
    // One nanosecond past the picture, so a pause that comes late begins its cut after it.
    placedUntil_ = std::max(placedUntil_.value_or(timeNs + 1), timeNs + 1);
    return {Verdict::placed, placed};
}

RecordingTimeline::SoundPlacement RecordingTimeline::placeSound(int track, qint64 key,
                                                                qint64 timeNs, qint64 frameCount,
                                                                int sampleRate,
                                                                bool mayStartTimeline) {
    SoundPlacement result;
    if (track < 0 || track >= released_.size()) {
        return result;
    }
    std::optional<qint64> heldFrom;
    result.pieces = placeSoundNow(timeNs, 0, frameCount, sampleRate, mayStartTimeline, &heldFrom);
    if (heldFrom) {
        holdSound(Held{key, track, timeNs, mayStartTimeline, *heldFrom, frameCount, sampleRate});
        result.held = true;
    }
    return result;
}

QList<RecordingTimeline::SoundPiece> RecordingTimeline::placeSoundNow(
    qint64 timeNs, qint64 firstFrame, qint64 frameCount, int sampleRate, bool mayStartTimeline,
    std::optional<qint64>* heldFrom) {
    QList<SoundPiece> pieces;
    if (frameCount <= 0 || sampleRate <= 0 || firstFrame >= frameCount) {
        return pieces;
    }
    const qint64 start = timeOfFrame(timeNs, firstFrame, sampleRate);
    const qint64 end = timeOfFrame(timeNs, frameCount, sampleRate);
    // An open pause holds the rest of the block from `at` on.
    const auto holdFrom = [&](qint64 at) {
        // The limits leave at least one frame held and do not go back before the first frame still
        // to be placed.
        if (heldFrom) {
            *heldFrom = std::clamp<qint64>((at - timeNs) * sampleRate / kNanosecondsPerSecond,
                                           firstFrame, frameCount - 1);
        }
    };
    if (!origin_) {
        if (!mayStartTimeline) {
            // It waits for the sample that starts the timeline, which may have been captured
            // before it.
            holdFrom(start);
            return pieces;
        }
        // The timeline starts at the block's first sample that is not cut.
        qint64 first = start;
        while (const Cut* cut = cutHolding(first)) {
            if (!cut->to) {
                holdFrom(first);
                return pieces;
            }
            if (*cut->to >= end) {
                return pieces;
            }
            first = *cut->to;
        }
        // Rounds up so the origin does not fall inside the cut: at 48000 Hz a cut ending 30000 ns
        // into the block gives frame 2, as frame 1 at 20833 ns is still cut.
        const qint64 frame =
            ((first - timeNs) * sampleRate + kNanosecondsPerSecond - 1) / kNanosecondsPerSecond;
        if (frame >= frameCount) {
            return pieces;
        }
        origin_ = timeOfFrame(timeNs, frame, sampleRate);
    }
    qint64 from = std::max(start, *origin_);
    while (from < end) {
        if (const Cut* cut = cutHolding(from)) {
            if (!cut->to) {
                holdFrom(from);
                break;
            }
            from = *cut->to;
            // Checked again from the top, since another cut may begin right where this one ended.
            continue;
        }
        qint64 to = end;
        for (const Cut& cut : cuts_) {
            if (cut.from > from) {
                to = std::min(to, cut.from);
            }
        }
        const qint64 first = frameAt(from - timeNs, frameCount, sampleRate);
        const qint64 last = frameAt(to - timeNs, frameCount, sampleRate);
        if (last > first) {
            // Cuts are summed up to `from`, not to the rounded frame time, which can fall just
            // short of a cut's end and would then miss that cut. Rounding can also reach before
            // the origin, hence the floor of 0.
            const qint64 placed = std::max<qint64>(
                0, timeOfFrame(timeNs, first, sampleRate) - *origin_ - cutBefore(from));
            pieces.append(SoundPiece{first, last - first, placed});
            const qint64 until = timeOfFrame(timeNs, last, sampleRate);
            placedUntil_ = std::max(placedUntil_.value_or(until), until);
        }
        from = to;
    }
    return pieces;
}

void RecordingTimeline::holdPicture(const Held& picture) {
    // The newest pictures of the track wait, those of the last span and no more than the most.
    qsizetype count = 0;
    // Runs from the newest back, so removing an entry does not shift those still to be visited.
    // With a limit of 3, the two newest stay and the new picture makes three.
    for (qsizetype i = held_.size() - 1; i >= 0; --i) {
        const Held& sample = held_[i];
        if (sample.track != picture.track || sample.sampleRate != 0) {
            continue;
        }
        if (++count >= mostHeldPictures_ || sample.timeNs <= picture.timeNs - kHeldSpanNs) {
            letGo(i);
        }
    }
    held_.append(picture);
}

void RecordingTimeline::holdSound(const Held& sound) {
    // What was captured more than the span before the newest sound goes.
    const qint64 oldest = sound.endNs() - kHeldSpanNs;
    for (qsizetype i = 0; i < held_.size();) {
        const Held& sample = held_[i];
        if (sample.track == sound.track && sample.sampleRate > 0 && sample.endNs() <= oldest) {
            // Noted before letGo(), which removes the entry that `sample` refers to; resume()
            // needs the span to count lost frames.
            soundLetGo_.append(Span{sample.startNs(), sample.endNs(), sample.sampleRate});
            letGo(i);
        } else {
            ++i;
        }
    }
    held_.append(sound);
}

void RecordingTimeline::letGo(qsizetype index) {
    const Held sample = held_.takeAt(index);
    // Reported as cut, so the caller still gets the key back.
    released_[sample.track].append(Release{sample.key, Verdict::cut, 0, {}, false});
}

QList<RecordingTimeline::Release> RecordingTimeline::takeReleased(int track) {
    if (track < 0 || track >= released_.size()) {
        return {};
    }
    // Hands the queue over and leaves it empty, so an outcome is given out once.
    return std::exchange(released_[track], {});
}

// Gives up on what still waits, across the tracks, and returns it as cut. Outcomes already queued
// are not included and remain for takeReleased().
QList<RecordingTimeline::Release> RecordingTimeline::releaseAll() {
    QList<Release> all;
    for (const Held& sample : std::as_const(held_)) {
        all.append(Release{sample.key, Verdict::cut, 0, {}, false});
    }
    held_.clear();
    soundLetGo_.clear();
    return all;
}

}  // namespace quillorbit
