#include "processing/cursor/CursorClickClassifier.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

QList<CursorFrame> CursorClickClassifier::clickDownFrames(const QList<CursorFrame>& frames) {
    QList<CursorFrame> usable;
    usable.reserve(frames.size());
    std::copy_if(frames.cbegin(), frames.cend(), std::back_inserter(usable),
                 [](const CursorFrame& f) {
                     return std::isfinite(f.timestamp) && std::isfinite(f.position.x) &&
                            std::isfinite(f.position.y);
                 });
    std::stable_sort(usable.begin(), usable.end(), [](const CursorFrame& a, const CursorFrame& b) {
        return a.timestamp < b.timestamp;
    });

    QList<CursorFrame> presses;
    bool pressed = false;
    for (const CursorFrame& f : usable) {
        using Type = CursorFrame::ClickType;
        const auto type = f.clickType;
        if (type == Type::leftDown || type == Type::rightDown) {
            presses.append(f);
            pressed = true;
        } else if (type == Type::leftUp || type == Type::rightUp) {
            pressed = false;
        } else {
            if (f.isClicking && !pressed) {
                presses.append(f);
            }
            pressed = f.isClicking;
        }
    }
    return presses;
}

QList<double> CursorClickClassifier::debouncedClickTimes(const QList<CursorFrame>& frames,
                                                         double minimumInterval) {
    QList<double> times;
    for (const CursorFrame& press : clickDownFrames(frames)) {
        if (times.isEmpty() || press.timestamp - times.last() >= minimumInterval) {
            times.append(press.timestamp);
        }
    }
    return times;
}

}  // namespace quillorbit
