#pragma once

#include "model/KeyPressEvent.h"

#include <QList>

namespace quillorbit {

// Thins key presses for a row that cannot show them all: the row is cut into buckets of the
// minimum spacing and each bucket shows only its earliest press.
class TimelineEventSampler {
  public:
    TimelineEventSampler() = delete;

    // The presses to draw, ascending by timestamp (stable for equal ones; a timestamp that is
    // not a number comes last). All of them when they fit into the buckets; otherwise the first
    // of each bucket, found without sorting or copying the others, so the cost grows with the
    // number of presses only by a look at each one's time. A width or spacing below 1 counts
    // as 1; a duration below 0.001 (or not a number) counts as 0.001.
    static QList<KeyPressEvent> sampleKeyEvents(const QList<KeyPressEvent>& events, double duration,
                                                double width, double minimumPixelSpacing);
    // The number of buckets of a row.
    static qsizetype bucketCount(double width, double minimumPixelSpacing);
};

}  // namespace quillorbit
