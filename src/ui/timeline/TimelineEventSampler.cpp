#include "ui/timeline/TimelineEventSampler.h"

#include "platform/base/Numeric.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace quillorbit {

namespace {
double atLeast(double v, double floor) {
    return std::isnan(v) ? floor : std::max(v, floor);
}

// Whether a press at `a` comes before one at `b`: a time that is not a number comes after
// every other.
bool isEarlier(double a, double b) {
    return !std::isnan(a) && (std::isnan(b) || a < b);
}
}  // namespace

qsizetype TimelineEventSampler::bucketCount(double width, double minimumPixelSpacing) {
    const double buckets = std::trunc(atLeast(width, 1) / atLeast(minimumPixelSpacing, 1));
    // Never more buckets than presses a file may hold.
    return std::clamp<qsizetype>(saturatingCast<qsizetype>(buckets), 1, KeyPressEvent::kMaxEvents);
}

QList<KeyPressEvent> TimelineEventSampler::sampleKeyEvents(const QList<KeyPressEvent>& events,
                                                           double duration, double width,
                                                           double minimumPixelSpacing) {
    if (events.isEmpty()) {
        return {};
    }
    const qsizetype buckets = bucketCount(width, minimumPixelSpacing);
    if (events.size() <= buckets) {
        // Sorted through their positions: the presses themselves are not moved around.
        std::vector<qsizetype> order(static_cast<size_t>(events.size()));
        std::iota(order.begin(), order.end(), qsizetype{0});
        std::stable_sort(order.begin(), order.end(), [&events](qsizetype a, qsizetype b) {
            return isEarlier(events[a].timestamp, events[b].timestamp);
        });
        QList<KeyPressEvent> sorted;
        sorted.reserve(events.size());
        for (const qsizetype i : order) {
            sorted.append(events[i]);
        }
        return sorted;
    }
    // One pass keeps each bucket's earliest press (the first in the list among equal times);
    // only the kept ones are copied, so a paint costs a look at each time rather than a sort
    // and a copy of every press the recording holds.
    struct Kept {
        qsizetype index = -1;
        double timestamp = 0;
    };
    std::vector<Kept> kept(static_cast<size_t>(buckets));
    const double d = atLeast(duration, 0.001);
    for (qsizetype i = 0; i < events.size(); ++i) {
        const double timestamp = events[i].timestamp;
        double ratio = timestamp / d;
        ratio = std::isnan(ratio) ? 1.0 : std::clamp(ratio, 0.0, 1.0);
        const qsizetype bucket = std::clamp<qsizetype>(
            static_cast<qsizetype>(ratio * static_cast<double>(buckets)), 0, buckets - 1);
        Kept& k = kept[static_cast<size_t>(bucket)];
        if (k.index < 0 || isEarlier(timestamp, k.timestamp)) {
            k = {i, timestamp};
        }
    }
    // A later bucket holds only later presses: in bucket order they are in time order.
    QList<KeyPressEvent> shown;
    for (const Kept& k : kept) {
        if (k.index >= 0) {
            shown.append(events[k.index]);
        }
    }
    return shown;
}

}  // namespace quillorbit
