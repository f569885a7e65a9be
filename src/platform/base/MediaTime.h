#pragma once

#include <QtGlobal>

namespace quillorbit {

// A rational media time: value / timescale seconds.
struct MediaTime {
    static constexpr qint32 kDefaultTimescale = 600;
    // The timescale of times counted in nanoseconds.
    static constexpr qint32 kNanosecondTimescale = 1'000'000'000;

    qint64 value = 0;
    qint32 timescale = kDefaultTimescale;

    bool operator==(const MediaTime&) const = default;

    // The nearest time to `seconds` at `timescale`, saturating for huge or non-finite input.
    static MediaTime fromSeconds(double seconds, qint32 timescale = kDefaultTimescale);
    double seconds() const;
};

}  // namespace quillorbit
