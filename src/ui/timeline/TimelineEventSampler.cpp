#include "ui/timeline/TimelineEventSampler.h"

#include "platform/base/Numeric.h"

#include <QSet>

#include <algorithm>
#include <cmath>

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
    QList<KeyPressEvent> sorted = events;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const KeyPressEvent& a, const KeyPressEvent& b) { return a.timestamp < b.timestamp; });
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
