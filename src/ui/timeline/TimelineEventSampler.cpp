#include "ui/timeline/TimelineEventSampler.h"

#include "platform/base/Numeric.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillorbit {

namespace {
double atLeast(double v, double floor) {
    return std::isnan(v) ? floor : std::max(v, floor);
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
    // Sorted through their positions: the presses themselves are not moved around.
    std::vector<qsizetype> order(static_cast<size_t>(events.size()));
    for (qsizetype i = 0; i < events.size(); ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&events](qsizetype a, qsizetype b) {
        return events[a].timestamp < events[b].timestamp;
    });
    QList<KeyPressEvent> sorted;
    sorted.reserve(events.size());
    for (const qsizetype i : order) {
        sorted.append(events[i]);
    }
    if (sorted.size() <= buckets) {
        return sorted;
    }
    const double d = atLeast(duration, 0.001);
    QSet<qsizetype> taken;
    QList<KeyPressEvent> shown;
    for (const KeyPressEvent& event : sorted) {
        double ratio = event.timestamp / d;
        ratio = std::isnan(ratio) ? 1.0 : std::clamp(ratio, 0.0, 1.0);
        const qsizetype bucket = std::clamp<qsizetype>(
            static_cast<qsizetype>(ratio * static_cast<double>(buckets)), 0, buckets - 1);
        if (!taken.contains(bucket)) {
            taken.insert(bucket);
            shown.append(event);
        }
    }
    return shown;
}

}  // namespace quillorbit
