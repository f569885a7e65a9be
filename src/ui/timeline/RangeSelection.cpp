/*
 * Turns pointer positions on the ruler into times and writes them to the editor as playhead and
 * selected range. The first change() of a drag sets the anchor, later calls move just the range's
 * end, and end() writes the final pair and forgets the anchor.
 */
#include "ui/timeline/RangeSelection.h"

#include "editor/EditorVM.h"
#include "ui/timeline/TimelineSeek.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

double RangeSelection::safeDuration(double duration) {
    return std::isfinite(duration) && duration > 0 ? std::max(duration, 0.001) : 0.001;
}

// With width 200 and a duration of 10, x = 50 gives 50 / 200 * 10 = 2.5. The divisor is at least
// 1, so a ruler of zero width yields time 0.
double RangeSelection::timeAt(double x, double width, double safeDuration) {
    const double w = std::isfinite(width) ? std::max(width, 0.0) : 0.0;
    const double px = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, w);
    const double f = std::clamp(px / std::max(w, 1.0), 0.0, 1.0);
    return f * safeDuration;
}

void RangeSelection::change(double x, double width) {
    if (editor_.isTimelineItemInteractionActive()) {
        return;
    }
    const double t = timeAt(x, width, safeDuration(editor_.duration()));
    if (!isDragging_) {
        dragAnchorTime_ = t;
        editor_.setSelectedRangeStart(t);
        editor_.setSelectedRangeEnd(t);
    }
    isDragging_ = true;
    seekTimeline(editor_, t);
    editor_.setSelectedRangeEnd(t);
}

// The end comes from the playhead, so the range finishes where the last seek left it.
void RangeSelection::end() {
    if (!editor_.isTimelineItemInteractionActive() && dragAnchorTime_) {
        editor_.setSelectedRangeStart(*dragAnchorTime_);
        editor_.setSelectedRangeEnd(editor_.playheadTime());
    }
    isDragging_ = false;
    dragAnchorTime_.reset();
}

std::optional<QRectF> RangeSelection::band(std::optional<double> start, std::optional<double> end,
                                           double safeDuration, double width, double height) {
    // Written as a negated >= so that a NaN distance also gives no band.
    if (!start || !end || !(std::abs(*end - *start) >= 0.05)) {
        return std::nullopt;
    }
    const double x = std::min(*start, *end) / safeDuration * width;
    const double w = std::max(std::abs(*end - *start) / safeDuration * width, 2.0);
    return QRectF(x, 0, w, height);
}

}  // namespace quillorbit
