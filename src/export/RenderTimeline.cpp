/*
 * Turns cuts and speed changes into a list of kept pieces and converts times between recording and
 * output. make() splits the recording at the edits' boundaries, drops the cut ranges and lays the
 * others end to end; the lookups then walk that list and use its first match. They depend on
 * pieces being in source order with adjoining output ranges, which make() ensures by sorting and
 * by accumulating the position.
 */
#include "export/RenderTimeline.h"

#include "model/RecordingProject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillorbit {

namespace {

bool cutCovers(const QList<EditAction>& actions, double t) {
    return std::any_of(actions.begin(), actions.end(), [t](const EditAction& a) {
        return a.type == EditAction::EditType::cut && a.startTime <= t && t <= a.endTime;
    });
}

}  // namespace

RenderTimeline RenderTimeline::make(const RecordingProject& project, double sourceDuration) {
    const double d = sourceDuration;
    const auto clampToRecording = [d](double v) { return std::max(std::min(v, d), 0.0); };

    std::vector<double> boundaries{0.0, d};
    boundaries.reserve(2 + 2 * static_cast<size_t>(project.editActions.size()));
    for (const EditAction& action : project.editActions) {
        boundaries.push_back(clampToRecording(action.startTime));
        boundaries.push_back(clampToRecording(action.endTime));
    }
    // The clamp turns infinities into an end of the recording but lets NaN through, because
    // std::min and std::max keep their first argument when a comparison is false. NaN must go
    // before std::sort, which needs a consistent order.
    std::erase_if(boundaries, [](double v) { return !std::isfinite(v); });
    std::sort(boundaries.begin(), boundaries.end());

    std::vector<double> kept;
    kept.reserve(boundaries.size());
    for (const double v : boundaries) {
        // Measured from the last boundary kept, not from the previous one in the list: of 0,
        // 0.0006 and 0.0012, the first and third stay.
        if (kept.empty() || v - kept.back() > kBoundaryEpsilon) {
            kept.push_back(v);
        }
    }

    QList<RenderTimelineSegment> segments;
    double position = 0;
    bool anyRange = false;
    // No edit begins or ends well inside a range, so its midpoint speaks for all of it. For a
    // 10-second recording with a cut from 2 to 4 and double speed from 6 to 10, the pieces are 0–2
    // at output 0, 4–6 at output 2, and 6–10 at output 4, which ends at 6.
    for (size_t i = 0; i + 1 < kept.size(); ++i) {
        const double a = kept[i];
        const double b = kept[i + 1];
        const double mid = (a + b) / 2;
        anyRange = true;
        if (cutCovers(project.editActions, mid)) {
            continue;
        }
        const double speed = speedMultiplier(mid, project.editActions);
        segments.append(RenderTimelineSegment{a, b, position, speed});
        position += (b - a) / speed;
    }
    // Nothing kept while at least one range was seen means that cuts covered them all; without a
    // range, the recording was too short to split.
    if (segments.isEmpty()) {
        return RenderTimeline({RenderTimelineSegment{0, d, 0, 1}}, anyRange);
    }
    return RenderTimeline(std::move(segments));
}

double RenderTimeline::speedMultiplier(double t, const QList<EditAction>& actions) {
    const EditAction* newest = nullptr;
    for (const EditAction& a : actions) {
        if (a.type != EditAction::EditType::speedChange || !(a.startTime <= t && t <= a.endTime)) {
            continue;
        }
        // Strictly newer only: among equal dates the earlier in the list stays.
        if (newest == nullptr || a.createdAt > newest->createdAt) {
            newest = &a;
        }
    }
    if (newest == nullptr || !newest->value || !std::isfinite(*newest->value)) {
        return 1;
    }
    // Zero and negative values end up at kMinSpeed, so the divisions by speed for pieces from
    // make() cannot meet a zero.
    const double v = std::min(*newest->value, kMaxSpeed);
    return v < kMinSpeed ? kMinSpeed : v;
}

double RenderTimeline::sourceTime(double outputTime) const {
    if (segments_.isEmpty()) {
        return outputTime;
    }
    for (const RenderTimelineSegment& s : segments_) {
        if (s.outputStart <= outputTime && outputTime <= s.outputEnd()) {
            // For a piece 6–10 at double speed from output 4, output time 5 gives 6 + 1 × 2 = 8.
            // The minimum keeps rounding from stepping past the piece into cut material.
            return std::min(s.sourceStart + (outputTime - s.outputStart) * s.speed, s.sourceEnd);
        }
    }
    return segments_.last().sourceEnd;
}

std::optional<double> RenderTimeline::outputTime(double t) const {
    for (const RenderTimelineSegment& s : segments_) {
        if (s.sourceStart <= t && t <= s.sourceEnd) {
            return s.outputStart + (t - s.sourceStart) / s.speed;
        }
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> RenderTimeline::outputSpan(double start,
                                                                    double end) const {
    if (segments_.isEmpty()) {
        return std::make_pair(start, end);
    }
    std::optional<std::pair<double, double>> span;
    double kept = 0;
    // The first overlapping piece fixes the start and each later one moves the end. With source
    // 2–4 cut, the range 1–5 plays at 1–2 and 2–3, so the span is 1 to 3. `kept` adds up source
    // seconds, not output seconds, for the threshold below.
    for (const RenderTimelineSegment& s : segments_) {
        const double a = std::max(start, s.sourceStart);
        const double b = std::min(end, s.sourceEnd);
        if (!(a < b)) {
            continue;
        }
        kept += b - a;
        const double from = s.outputStart + (a - s.sourceStart) / s.speed;
        const double to = s.outputStart + (b - s.sourceStart) / s.speed;
        span = span ? std::make_pair(span->first, to) : std::make_pair(from, to);
    }
    if (!span || kept < kBoundaryEpsilon) {
        return std::nullopt;
    }
    return span;
}

std::optional<double> RenderTimeline::outputDuration() const {
    if (segments_.isEmpty()) {
        return std::nullopt;
    }
    return segments_.last().outputEnd();
}

}  // namespace quillorbit
