#include "platform/media/FrameThinning.h"

#include <algorithm>
#include <limits>

namespace quillorbit {

FrameThinning::FrameThinning(qint64 span, size_t capacity)
    : span_(std::max<qint64>(0, span)), capacity_(std::max<size_t>(1, capacity)) {}

std::optional<size_t> FrameThinning::oldestThatMayGo(const Queue& queue) const {
    for (size_t i = queue.pinned; i < queue.times.size(); ++i) {
        if (i != queue.busy) {
            return i;
        }
    }
    return std::nullopt;
}

bool FrameThinning::tooOld(const Queue& queue, qint64 incoming) const {
    const std::optional<size_t> oldest = oldestThatMayGo(queue);
    return span_ > 0 && oldest && incoming - queue.times[*oldest] >= span_;
}

bool FrameThinning::fitsWithoutLettingGo(const Queue& queue, qint64 incoming) const {
    return queue.times.size() < capacity_ && !tooOld(queue, incoming);
}

FrameThinning::Verdict FrameThinning::admit(const Queue& queue, qint64 incoming) const {
    const std::span<const qint64> times = queue.times;
    const std::optional<size_t> oldest = oldestThatMayGo(queue);
    if (tooOld(queue, incoming)) {
        return {Verdict::Kind::LetGo, *oldest};
    }
    if (times.size() < capacity_) {
        return {Verdict::Kind::Fits, 0};
    }
    if (!oldest) {
        return {Verdict::Kind::DropNew, 0};
    }
    // The gap a frame leaves when it goes: from the frame before it (the one the encoder took
    // last, before the front) to the frame after it (the new one, after the back). Nothing
    // before the front means no gap to keep small there: the front then goes last.
    size_t best = *oldest;
    qint64 bestGap = std::numeric_limits<qint64>::max();
    for (size_t i = *oldest; i < times.size(); ++i) {
        const std::optional<qint64> before = i > 0 ? std::optional(times[i - 1]) : queue.lastTaken;
        if (i == queue.busy || !before) {
            continue;
        }
        const qint64 after = i + 1 < times.size() ? times[i + 1] : incoming;
        if (after - *before < bestGap) {
            bestGap = after - *before;
            best = i;
        }
    }
    return {Verdict::Kind::LetGo, best};
}

}  // namespace quillorbit
