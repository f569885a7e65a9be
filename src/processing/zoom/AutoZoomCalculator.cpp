/*
 * Turns the mouse presses of a recording into timed zoom segments. Presses are first thinned out
 * by debounce(), then grouped by cluster() or kept one by one, and each group becomes a segment
 * with a time span and a rectangle around its presses. Clustered segments that lie close together
 * are then merged, while unclustered ones are cut where they overlap. Grouping and debouncing look
 * back at a single earlier press, so they count on presses arriving in time order. The steps pass
 * lists along and share no state.
 */
#include "processing/zoom/AutoZoomCalculator.h"

#include "processing/cursor/CursorClickClassifier.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The comparison is strict, so a stable sort keeps segments with equal starts in their existing
// order.
bool startsEarlier(const ZoomSegment& a, const ZoomSegment& b) {
    return a.startTime < b.startTime;
}

Rect unionOf(const Rect& a, const Rect& b) {
    const Rect p = a.standardized();
    const Rect q = b.standardized();
    const double x0 = std::min(p.minX(), q.minX());
    const double y0 = std::min(p.minY(), q.minY());
    return {x0, y0, std::max(p.maxX(), q.maxX()) - x0, std::max(p.maxY(), q.maxY()) - y0};
}

// Moves [origin, origin + length] inside [lo, hi] without shrinking it; when it is longer than
// the range it starts at lo.
double placeInside(double origin, double length, double lo, double hi) {
    origin = std::max(lo, origin);
    if (origin + length > hi) {
        // With a range of 0 to 100, a length of 40 at 80 moves back to 60, and a length of 120
        // starts at 0.
        origin = std::max(lo, origin - (origin + length - hi));
    }
    return origin;
}

}  // namespace

QList<ZoomSegment> AutoZoomCalculator::calculateZoomSegments(const CursorRecording& recording,
                                                             const Rect& sourceRect,
                                                             const Config& config) const {
    const QList<CursorFrame> presses = CursorClickClassifier::clickDownFrames(recording.frames);
    if (presses.isEmpty()) {
        return {};
    }
    const QList<ActionAnchor> anchors = debounce(presses, config.clickDebounceInterval);
    if (anchors.isEmpty()) {
        return {};
    }
    QList<QList<ActionAnchor>> clusters;
    if (config.clusteringEnabled) {
        clusters = cluster(anchors, config.clusterMaxDistance, config.clusterMaxTimeGap);
    } else {
        for (const ActionAnchor& anchor : anchors) {
            // A group of one lets the loop below treat both modes alike. No group is ever empty,
            // which first() and last() rely on.
            clusters.append({anchor});
        }
    }

    QList<ZoomSegment> segments;
    segments.reserve(clusters.size());
    for (const QList<ActionAnchor>& group : clusters) {
        QList<Point> positions;
        positions.reserve(group.size());
        for (const ActionAnchor& anchor : group) {
            positions.append(anchor.position);
        }
        ZoomSegment segment;
        segment.id = QUuid::createUuid();
        // The zoom-in is placed before the first press so that it ends as the press happens.
        // Presses at 5 and 7 with zoom-in 0.5, hold 1 and zoom-out 0.5 give 4.5 to 8.5. A press
        // too close to the beginning starts its segment at 0.
        segment.startTime = std::max(group.first().timestamp - config.zoomInDuration, 0.0);
        segment.endTime = group.last().timestamp + config.holdDuration + config.zoomOutDuration;
        segment.zoomRect = makeZoomRect(positions, sourceRect, config);
        segment.focusPadding = config.focusPadding;
        segment.zoomInDuration = config.zoomInDuration;
        segment.zoomOutDuration = config.zoomOutDuration;
        segment.easingFunction = config.easing;
        segment.source = ZoomSource::automatic;
        // With tracking, each press gets its own rectangle at its own time; without it, the
        // keyframes stay unset and zoomRect alone describes the target.
        if (config.cursorTrackingEnabled) {
            QList<ZoomKeyframe> keyframes;
            keyframes.reserve(group.size());
            for (const ActionAnchor& anchor : group) {
                keyframes.append(
                    {anchor.timestamp, makeZoomRect({anchor.position}, sourceRect, config)});
            }
            segment.keyframes = std::move(keyframes);
        }
        segments.append(std::move(segment));
    }

    segments = config.clusteringEnabled
                   ? mergeContinuousSegments(std::move(segments), sourceRect, config.mergeMaxGap,
                                             config.cursorTrackingEnabled)
                   : trimOverlappingSegments(std::move(segments));
    std::stable_sort(segments.begin(), segments.end(), startsEarlier);
    return segments;
}

QList<AutoZoomCalculator::ActionAnchor> AutoZoomCalculator::debounce(
    const QList<CursorFrame>& clicks, double interval) {
    QList<ActionAnchor> anchors;
    const CursorFrame* lastAccepted = nullptr;
    for (const CursorFrame& press : clicks) {
        // A press is dropped only when it is both soon after and near the last accepted one.
        // Dropped presses don't extend the wait: with an interval of 0.3, presses on one spot at
        // 0, 0.2 and 0.4 keep the first and the third.
        if (lastAccepted != nullptr && press.timestamp - lastAccepted->timestamp < interval &&
            distance(press.position, lastAccepted->position) < 50) {
            continue;
        }
        anchors.append({press.timestamp, press.position, press.clickType});
        lastAccepted = &press;
    }
    return anchors;
}

QList<QList<AutoZoomCalculator::ActionAnchor>> AutoZoomCalculator::cluster(
    const QList<ActionAnchor>& anchors, double maxDistance, double maxTimeGap) {
    QList<QList<ActionAnchor>> clusters;
    for (qsizetype i = 0; i < anchors.size(); ++i) {
        const ActionAnchor& anchor = anchors[i];
        // Each press is compared with the one before it, not with the start of its cluster, so a
        // cluster can grow well past maxDistance: with a limit of 100, presses at x = 0, 80 and
        // 160 form one. The first press always opens a cluster, so last() has something to return.
        const bool joins = i > 0 &&
                           distance(anchor.position, anchors[i - 1].position) < maxDistance &&
                           anchor.timestamp - anchors[i - 1].timestamp < maxTimeGap;
        if (joins) {
            clusters.last().append(anchor);
        } else {
            clusters.append({anchor});
        }
    }
    return clusters;
}

Rect AutoZoomCalculator::makeZoomRect(const QList<Point>& points, const Rect& sourceRect,
                                      const Config& config) {
    if (points.isEmpty()) {
        return sourceRect;
    }
    double minX = points.first().x;
    double maxX = minX;
    double minY = points.first().y;
    double maxY = minY;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double w = sourceRect.width();
    const double h = sourceRect.height();
    // This sets the strongest zoom, since a single press has no extent of its own. A 1920 × 1080
    // source with zoom level 2 and padding 0.1 gives 1080 / 2 / 1.2 = 450. Zoom levels below 1
    // count as 1.
    const double minimumSide = std::min(w, h) / std::max(config.zoomLevel, 1.0) /
                               std::max(2 * config.focusPadding + 1, 1.0);
    double width = std::max(maxX - minX, minimumSide);
    double height = std::max(maxY - minY, minimumSide);
    const double target = config.targetAspectRatio;
    // The aspect is reached by enlarging one side, never by shrinking, so the points stay covered.
    // A 450 × 450 rectangle with a 16:9 target becomes 800 × 450.
    if (std::abs(width / height - target) > 0.01) {
        if (width / height > target) {
            height = width / target;
        } else {
            width = target * height;
        }
    }
    const double centreX = (minX + maxX) / 2;
    const double centreY = (minY + maxY) / 2;
    // Near an edge the rectangle is shifted and keeps its size, so the press is no longer centred:
    // 800 wide around x = 100 would start at -300 and starts at 0 instead.
    const double x = placeInside(centreX - width / 2, width, sourceRect.x(), sourceRect.x() + w);
    const double y = placeInside(centreY - height / 2, height, sourceRect.y(), sourceRect.y() + h);
    return {x, y, width, height};
}

QList<ZoomSegment> AutoZoomCalculator::mergeContinuousSegments(QList<ZoomSegment> segments,
                                                               const Rect& sourceRect,
                                                               double maxGap, bool trackFocus) {
    if (segments.size() < 2) {
        return segments;
    }
    std::stable_sort(segments.begin(), segments.end(), startsEarlier);
    QList<ZoomSegment> merged;
    ZoomSegment current = segments.first();
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const ZoomSegment& next = segments[i];
        // The gap is measured from the end of everything merged so far. Overlapping segments give
        // a negative gap and merge for any maxGap of 0 or more.
        if (next.startTime - current.endTime > maxGap) {
            merged.append(std::move(current));
            current = next;
            continue;
        }
        if (trackFocus) {
            // This has to come before the changes below, because a segment without keyframes is
            // represented by its current zoomRect and zoom-in time.
            current.keyframes = mergedTrackingKeyframes(current, next);
        } else {
            // A merged segment without tracking shows one rectangle throughout, so keyframes of
            // its parts no longer apply.
            current.keyframes.reset();
        }
        current.endTime = std::max(current.endTime, next.endTime);
        current.zoomRect = unionOf(current.zoomRect, next.zoomRect).intersected(sourceRect);
        const double d = current.endTime - current.startTime;
        // The zoom-in is never lengthened, just limited to 22% of the merged span, with a limit of
        // at least 0.35: a span of 10 allows 2.2, a span of 1 allows 0.35. The zoom-out starts
        // from the longer of the two values.
        current.zoomInDuration = std::min(current.zoomInDuration, std::max(0.22 * d, 0.35));
        current.zoomOutDuration = std::min(std::max(current.zoomOutDuration, next.zoomOutDuration),
                                           std::max(0.22 * d, 0.4));
    }
    // The loop stores a segment when the next one is too far away, so the last is still pending
    // here.
    merged.append(std::move(current));
    return merged;
}

QList<ZoomKeyframe> AutoZoomCalculator::mergedTrackingKeyframes(const ZoomSegment& first,
                                                                const ZoomSegment& second) {
    QList<ZoomKeyframe> joined;
    for (const ZoomSegment* segment : {&first, &second}) {
        if (segment->keyframes && !segment->keyframes->isEmpty()) {
            joined.append(*segment->keyframes);
        } else {
            // A segment without keyframes contributes its whole rectangle at the moment its
            // zoom-in ends.
            joined.append({segment->startTime + segment->zoomInDuration, segment->zoomRect});
        }
    }
    std::stable_sort(joined.begin(), joined.end(),
                     [](const ZoomKeyframe& a, const ZoomKeyframe& b) { return a.time < b.time; });
    if (joined.size() < 2) {
        return joined;
    }
    QList<ZoomKeyframe> kept;
    kept.reserve(joined.size());
    for (const ZoomKeyframe& keyframe : joined) {
        // Of keyframes closer than 0.03 the later one wins, and the next is compared with that
        // replacement. Times 1.00, 1.02 and 1.04 therefore leave just 1.04.
        if (!kept.isEmpty() && keyframe.time - kept.last().time < 0.03) {
            kept.last() = keyframe;
        } else {
            kept.append(keyframe);
        }
    }
    return kept;
}

QList<ZoomSegment> AutoZoomCalculator::trimOverlappingSegments(QList<ZoomSegment> segments) {
    if (segments.size() < 2) {
        return segments;
    }
    std::stable_sort(segments.begin(), segments.end(), startsEarlier);
    for (qsizetype i = 1; i < segments.size(); ++i) {
        ZoomSegment& previous = segments[i - 1];
        const ZoomSegment& segment = segments[i];
        // Comparing neighbours is enough: starts are sorted, and a trimmed segment ends no later
        // than the next one begins.
        if (segment.startTime < previous.endTime) {
            const double room = std::max(segment.startTime - previous.startTime, 0.0);
            previous.endTime = std::max(segment.startTime, previous.startTime);
            // The 60/40 split keeps both ramps within the time left. A segment from 2 to 6
            // followed by one at 5 has room 3, so its zoom-in is at most 1.8 and its zoom-out at
            // most 1.2. With equal starts the earlier one shrinks to zero length.
            previous.zoomInDuration = std::min(previous.zoomInDuration, 0.6 * room);
            previous.zoomOutDuration = std::min(previous.zoomOutDuration, 0.4 * room);
        }
    }
    return segments;
}

}  // namespace quillorbit
