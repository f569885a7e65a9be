/*
 * Holds the two ends of a dragged range and converts between strip positions and clip times. The
 * first drag() after a reset or endDrag() anchors the start and later ones move just the end, so
 * the ends may be in reverse order. The texts, the buttons' conditions and the band go through
 * lower(), upper() and span(), which don't depend on the drag's direction.
 */
#include "ui/tools/CutSelection.h"

#include "model/TimecodeFormatter.h"
#include "ui/timeline/RangeSelection.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

CutSelection::Band CutSelection::cutBand(double startTime, double endTime, double duration,
                                         double width) {
    const double d = std::max(duration, 0.001);
    const double s = std::isfinite(startTime) ? std::max(std::min(startTime, d), 0.0) : 0.0;
    const double len = endTime - startTime;
    // The length is limited to what is left after the start. In a 10 s clip on a strip 100 wide, a
    // cut from 8 to 15 gets l = 2 and the band {80, 20}.
    const double l = std::isfinite(len) ? std::max(std::min(len, d - s), 0.0) : 0.0;
    return {s / d * width, l / d * width};
}

double CutSelection::positionOf(double time, double duration, double width) {
    return time / RangeSelection::safeDuration(duration) * width;
}

QString CutSelection::rangeText(double startTime, double endTime) {
    return TimecodeFormatter::positional(startTime) + QStringLiteral(" - ") +
           TimecodeFormatter::positional(endTime);
}

double CutSelection::lower() const {
    return std::min(start_, end_);
}

double CutSelection::upper() const {
    return std::max(start_, end_);
}

double CutSelection::span() const {
    return std::abs(end_ - start_);
}

double CutSelection::drag(double x, double width, double duration) {
    const double t = RangeSelection::timeAt(x, width, RangeSelection::safeDuration(duration));
    if (!isSelecting_) {
        isSelecting_ = true;
        start_ = t;
    }
    end_ = t;
    return t;
}

void CutSelection::reset() {
    start_ = 0;
    end_ = 0;
    isSelecting_ = false;
}

bool CutSelection::canCut() const {
    return span() > kMinimumSpan;  // false for NaN too
}

bool CutSelection::canReset() const {
    // A press at time 0 leaves both ends at 0, so the drag flag is what makes it resettable until
    // the release.
    return isSelecting_ || start_ != 0 || end_ != 0;
}

std::optional<QString> CutSelection::selectionText() const {
    if (!canCut()) {
        return std::nullopt;
    }
    return QStringLiteral("Selection: ") + TimecodeFormatter::positional(span());
}

std::optional<CutSelection::Band> CutSelection::selectionBand(double duration, double width) const {
    if (!canCut()) {
        return std::nullopt;
    }
    const double scale = RangeSelection::safeDuration(duration);
    // Dragging from 15 back to 5 in a 20 s clip, 400 wide, gives x = 100 and width 200.
    return Band{lower() / scale * width, (upper() - lower()) / scale * width};
}

}  // namespace quillorbit
