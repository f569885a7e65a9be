/*
 * Finds the zoom that applies at a moment by binary search; a time equal to an entry's timestamp
 * selects that entry, not its predecessor.
 */
#include "processing/zoom/FrameTransform.h"

#include <algorithm>

namespace quillorbit {

FrameTransform FrameTransform::at(const QList<FrameTransform>& list, double time) {
    if (list.isEmpty()) {
        return {};
    }
    const auto after =
        std::upper_bound(list.cbegin(), list.cend(), time,
                         [](double t, const FrameTransform& f) { return t < f.timestamp; });
    return after == list.cbegin() ? list.front() : *(after - 1);
}

}  // namespace quillorbit
