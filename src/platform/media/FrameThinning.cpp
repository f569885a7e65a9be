#include "platform/media/FrameThinning.h"

#include <algorithm>
#include <limits>

namespace quillorbit {

FrameThinning::FrameThinning(qint64 span, size_t capacity)
    : span_(std::max<qint64>(0, span)), capacity_(std::max<size_t>(1, capacity)) {}

bool FrameThinning::tooOld(std::span<const qint64> queued, size_t pinned, qint64 incoming) const {
    return span_ > 0 && queued.size() > pinned && incoming - queued[pinned] >= span_;
}

bool FrameThinning::fitsWithoutLettingGo(std::span<const qint64> queued, size_t pinned,
                                         qint64 incoming) const {
    return queued.size() < capacity_ && !tooOld(queued, pinned, incoming);
}

FrameThinning::Verdict FrameThinning::admit(std::span<const qint64> queued, size_t pinned,
                                            std::optional<qint64> lastTaken,
                                            qint64 incoming) const {
    pinned = std::min(pinned, queued.size());
    if (tooOld(queued, pinned, incoming)) {
        return {Verdict::Kind::LetGo, pinned};
    }
    if (queued.size() < capacity_) {
        return {Verdict::Kind::Fits, 0};
    }
    if (pinned == queued.size()) {
        return {Verdict::Kind::DropNew, 0};
    }
    // The gap a frame leaves when it goes: from the frame before it (the one the encoder took
    // last, before the front) to the frame after it (the new one, after the back). Nothing
    // before the front means no gap to keep small there: the front then goes last.
    size_t best = pinned;
    qint64 bestGap = std::numeric_limits<qint64>::max();
    for (size_t i = pinned; i < queued.size(); ++i) {
        const std::optional<qint64> before = i > 0 ? std::optional(queued[i - 1]) : lastTaken;
        if (!before) {
            continue;
        }
        const qint64 after = i + 1 < queued.size() ? queued[i + 1] : incoming;
        if (after - *before < bestGap) {
            bestGap = after - *before;
            best = i;
        }
    }
    return {Verdict::Kind::LetGo, best};
}

}  // namespace quillorbit
