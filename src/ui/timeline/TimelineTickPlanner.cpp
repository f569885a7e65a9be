/*
 * Chooses the ruler's tick times, their text and their place. ticks works out how many labels fit,
 * asks niceStep for a step that needs no more than that, and closes the list with the rounded-up
 * end.
 */
#include "ui/timeline/TimelineTickPlanner.h"

#include "platform/base/Numeric.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillorbit {

namespace {
// Must stay ascending: niceStep takes the first entry that is large enough.
constexpr std::array<qint64, 13> kSteps{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
// More labels than any screen can show; keeps the tick list small for absurd widths.
constexpr qint64 kMaxLabels = 100'000;
}  // namespace

qint64 TimelineTickPlanner::niceStep(double seconds) {
    for (qint64 step : kSteps) {
        if (static_cast<double>(step) >= seconds) {
            return step;
        }
    }
    // Past the table, whole hours rounded up: 4000 s gives 2 hours, 7200.
    const double hours = std::ceil(std::min(seconds, kMaxSeconds) / 3600.0);
    return std::max<qint64>(saturatingCast<qint64>(hours), 1) * 3600;
}

QList<qint64> TimelineTickPlanner::ticks(double duration, double width, double minimumSpacing) {
    if (!std::isfinite(duration) || duration <= 0) {
        return {0};
    }
    const double d = std::min(duration, kMaxSeconds);
    const double spacing = minimumSpacing <= 1 || std::isnan(minimumSpacing) ? 1 : minimumSpacing;
    const double fit = std::isfinite(width) ? std::trunc(std::max(width, 0.0) / spacing) : 0;
    const qint64 n = std::clamp<qint64>(saturatingCast<qint64>(fit), 0, kMaxLabels);
    // At least 2, so the division below has a divisor of at least 1. For 60 s on 760 points at
    // spacing 76, n is 10, the raw step 6 and the nice step 10.
    const qint64 m = std::max<qint64>(n + 1, 2);
    const qint64 step = niceStep(d / static_cast<double>(m - 1));
    const qint64 end = saturatingCast<qint64>(std::ceil(d));
    QList<qint64> result;
    for (qint64 t = 0; t <= end; t += step) {
        result.append(t);
    }
    // The end may fall between steps: with step 2 and end 11 the list runs 0 to 10, then 11.
    if (result.last() != end) {
        result.append(end);
    }
    return result;
}

QString TimelineTickPlanner::label(qint64 seconds) {
    const qint64 s = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::optional<double> TimelineTickPlanner::labelCentre(double x, double labelWidth,
                                                       double rulerWidth) {
    // Written as a negation so that an x that is not a number is refused too.
    if (!(x >= 0 && x <= rulerWidth)) {
        return std::nullopt;
    }
    const double half = labelWidth / 2;
    // A label 30 wide at x 95 of 100 is centred at 85. The left limit is applied last, so a label
    // wider than the ruler starts at its left edge.
    return std::max(half, std::min(x, rulerWidth - half));
}

}  // namespace quillorbit
