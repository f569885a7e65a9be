#include "recording/RecordingTimeline.h"

#include <algorithm>
#include <limits>

namespace quillorbit {

RecordingTimeline::RecordingTimeline(int trackCount, bool onFrameTicks)
    : onFrameTicks_(onFrameTicks), lastPicture_(std::max(1, trackCount)) {}

void RecordingTimeline::pause(qint64 atNs) {
    if (isPaused()) {
        return;
    }
    if (!cuts_.isEmpty()) {
        atNs = std::max(atNs, *cuts_.last().to);
    }
    cuts_.append(Cut{atNs, std::nullopt});
}

void RecordingTimeline::resume(qint64 atNs) {
    if (!isPaused()) {
        return;
    }
    Cut& open = cuts_.last();
    open.to = std::max(atNs, open.from);
}

void RecordingTimeline::pauseFromTheStart() {
    if (cuts_.isEmpty()) {
        cuts_.append(Cut{std::numeric_limits<qint64>::min(), std::nullopt});
    }
}

bool RecordingTimeline::isPaused() const {
    return !cuts_.isEmpty() && !cuts_.last().to;
}

qint64 RecordingTimeline::onTick(qint64 timeNs) const {
    if (!origin_ || !tick_ || timeNs <= *origin_) {
        return timeNs;
    }
    const qint64 ticks = (timeNs - *origin_ + *tick_ - 1) / *tick_;
    return *origin_ + ticks * *tick_;
}

qint64 RecordingTimeline::cutStart(const Cut& cut) const {
    return onTick(cut.from);
}

std::optional<qint64> RecordingTimeline::cutEnd(const Cut& cut) const {
    if (!cut.to) {
        return std::nullopt;
    }
    return onTick(*cut.to);
}

const RecordingTimeline::Cut* RecordingTimeline::cutHolding(qint64 timeNs) const {
    for (const Cut& cut : cuts_) {
        const std::optional<qint64> end = cutEnd(cut);
        if (timeNs >= cutStart(cut) && (!end || timeNs < *end)) {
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
        const std::optional<qint64> end = cutEnd(cut);
        if (end && *end <= timeNs && *end > *origin_) {
            total += *end - std::max(cutStart(cut), *origin_);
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

RecordingTimeline::PicturePlacement RecordingTimeline::placePicture(int track, qint64 timeNs,
                                                                    qint64 durationNs,
                                                                    bool mayStartTimeline) {
    if (track < 0 || track >= lastPicture_.size()) {
        return {Verdict::outOfOrder};
    }
    if (!origin_) {
        if (!mayStartTimeline) {
            return {Verdict::beforeStart};
        }
        if (cutHolding(timeNs)) {
            return {Verdict::cut};
        }
        origin_ = timeNs;
        if (onFrameTicks_) {
            tick_ = std::max<qint64>(1, durationNs);
        }
    } else if (cutHolding(timeNs)) {
        return {Verdict::cut};
    }
    if (timeNs < *origin_) {
        return {Verdict::beforeStart};
    }
    const qint64 placed = timeNs - *origin_ - cutBefore(timeNs);
    std::optional<qint64>& previous = lastPicture_[track];
    if (previous && placed <= *previous) {
        return {Verdict::outOfOrder};
    }
    previous = placed;
    return {Verdict::placed, placed};
}

qint64 RecordingTimeline::frameAt(qint64 offsetNs, qint64 frameCount, int sampleRate) {
    const qint64 frame =
        (offsetNs * sampleRate + kNanosecondsPerSecond / 2) / kNanosecondsPerSecond;
    return std::clamp<qint64>(frame, 0, frameCount);
}

QList<RecordingTimeline::SoundPiece> RecordingTimeline::placeSound(qint64 timeNs, qint64 frameCount,
                                                                   int sampleRate,
                                                                   bool mayStartTimeline) {
    QList<SoundPiece> pieces;
    if (frameCount <= 0 || sampleRate <= 0) {
        return pieces;
    }
    const auto timeOfFrame = [&](qint64 frame) {
        return timeNs + frame * kNanosecondsPerSecond / sampleRate;
    };
    const qint64 end = timeOfFrame(frameCount);
    if (!origin_) {
        if (!mayStartTimeline) {
            return pieces;
        }
        // The timeline starts at the block's first sample that is not cut.
        qint64 first = timeNs;
        while (const Cut* cut = cutHolding(first)) {
            const std::optional<qint64> cutTo = cutEnd(*cut);
            if (!cutTo || *cutTo >= end) {
                return pieces;
            }
            first = *cutTo;
        }
        const qint64 offset = first - timeNs;
        const qint64 frame =
            (offset * sampleRate + kNanosecondsPerSecond - 1) / kNanosecondsPerSecond;
        if (frame >= frameCount) {
            return pieces;
        }
        origin_ = timeOfFrame(frame);
    }
    qint64 from = std::max(timeNs, *origin_);
    while (from < end) {
        if (const Cut* cut = cutHolding(from)) {
            const std::optional<qint64> cutTo = cutEnd(*cut);
            if (!cutTo) {
                break;
            }
            from = *cutTo;
            continue;
        }
        qint64 to = end;
        for (const Cut& cut : cuts_) {
            const qint64 start = cutStart(cut);
            if (start > from) {
                to = std::min(to, start);
            }
        }
        const qint64 firstFrame = frameAt(from - timeNs, frameCount, sampleRate);
        const qint64 lastFrame = frameAt(to - timeNs, frameCount, sampleRate);
        if (lastFrame > firstFrame) {
            const qint64 placed =
                std::max<qint64>(0, timeOfFrame(firstFrame) - *origin_ - cutBefore(from));
            pieces.append(SoundPiece{firstFrame, lastFrame - firstFrame, placed});
        }
        from = to;
    }
    return pieces;
}

}  // namespace quillorbit
