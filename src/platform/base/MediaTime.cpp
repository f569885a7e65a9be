/*
 * Converts between seconds and a count of timescale units.
 */
#include "platform/base/MediaTime.h"

#include "platform/base/Numeric.h"

namespace quillorbit {

MediaTime MediaTime::fromSeconds(double seconds, qint32 timescale) {
    // A timescale of zero or less falls back to 600, where 1.5 seconds becomes 900.
    if (timescale <= 0) {
        timescale = kDefaultTimescale;
    }
    return {saturatingRound<qint64>(seconds * timescale), timescale};
}

double MediaTime::seconds() const {
    // An unusable timescale gives 0 instead of a division by zero.
    return timescale > 0 ? static_cast<double>(value) / timescale : 0.0;
}

}  // namespace quillorbit
