/*
 * Reads duration and source size from a project, with fallbacks for unusable values, and fits an
 * edited time range into the recording.
 */
#include "editor/EditorProjectMetrics.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

double EditorProjectMetrics::duration(const RecordingProject& project) {
    const double seconds = project.duration.seconds();
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

double EditorProjectMetrics::sourceWidth(const RecordingProject& project) {
    const double w = project.sourceRect.width();
    return w > 0 ? w : 1920.0;
}

double EditorProjectMetrics::sourceHeight(const RecordingProject& project) {
    const double h = project.sourceRect.height();
    return h > 0 ? h : 1080.0;
}

Size EditorProjectMetrics::sourceSize(const RecordingProject& project) {
    return {sourceWidth(project), sourceHeight(project)};
}

TimeRange TimelineRange::retimed(double start, double end, double duration) {
    const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    // A time that is not a number would survive every comparison; it counts as 0.
    const double s = std::max(std::min(std::isnan(start) ? 0.0 : start, d - kMinimumLength), 0.0);
    // An end before the start is raised to s + kMinimumLength. Capping at d comes last, so a
    // recording shorter than kMinimumLength gives the whole of 0 to d.
    const double e = std::min(std::max(std::isnan(end) ? 0.0 : end, s + kMinimumLength), d);
    return {s, e};
}

}  // namespace quillorbit
