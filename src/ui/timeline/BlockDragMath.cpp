/*
 * Converts between seconds on the timeline and points in a row, and works out a block's new span
 * from the horizontal travel of a drag. left and width place a block, while move and resize turn
 * travel into seconds through delta and apply it to the span held at the press. Nothing is kept
 * between calls.
 */
#include "ui/timeline/BlockDragMath.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

double BlockDragMath::minimumWidth(BlockKind kind) {
    switch (kind) {
        case BlockKind::cameraLayout:
            return 28;
        case BlockKind::editAction:
            return 12;
        case BlockKind::zoomSegment:
            return 14;
        case BlockKind::titleCard:
        case BlockKind::effectSegment:
        case BlockKind::overlay:
            break;
    }
    return 34;
}

double BlockDragMath::contentHeight(BlockKind kind) {
    return kind == BlockKind::zoomSegment ? 30 : 24;
}

double BlockDragMath::minimumMovedLength(BlockKind kind) {
    switch (kind) {
        case BlockKind::titleCard:
        case BlockKind::effectSegment:
        case BlockKind::cameraLayout:
            return 0.4;
        case BlockKind::overlay:
            return 0.2;
        case BlockKind::editAction:
        case BlockKind::zoomSegment:
            break;
    }
    return 0;
}

double BlockDragMath::minimumDrawnLength(BlockKind kind) {
    return kind == BlockKind::titleCard || kind == BlockKind::cameraLayout ? 0.1 : 0;
}

double BlockDragMath::placementDuration(double duration) {
    // std::max would pass a NaN first argument through, since comparing with it is false, hence
    // the separate test.
    return std::isnan(duration) ? 0.001 : std::max(duration, 0.001);
}

double BlockDragMath::timeScale(BlockKind kind, double duration) {
    if (kind == BlockKind::titleCard || kind == BlockKind::cameraLayout) {
        return std::isfinite(duration) ? duration : 0;
    }
    return placementDuration(duration);
}

double BlockDragMath::left(double start, double duration, double totalWidth) {
    return totalWidth * start / placementDuration(duration);
}

double BlockDragMath::width(BlockKind kind, BlockSpan span, double duration, double totalWidth) {
    // The minimum in seconds comes first, the minimum in points last. A span of 2 to 5 s in a 60 s
    // row of 600 points gives 30 points, which a title card raises to 34 and an edit action keeps.
    const double length = std::max(span.end - span.start, minimumDrawnLength(kind));
    const double w = totalWidth * length / placementDuration(duration);
    return std::max(std::isnan(w) ? 0.0 : w, minimumWidth(kind));
}

double BlockDragMath::delta(BlockKind kind, double tx, double duration, double totalWidth) {
    // 30 points of travel in that row give 60 * 30 / 600 = 3 s.
    return timeScale(kind, duration) * tx / std::max(totalWidth, 1.0);
}

BlockSpan BlockDragMath::move(BlockKind kind, BlockSpan snapshot, double tx, double duration,
                              double totalWidth, bool extend) {
    const double scale = timeScale(kind, duration);
    const double d = delta(kind, tx, duration, totalWidth);
    if (extend) {
        // For 2 to 5 s, a d of 3 gives 2 to 8, and -3 gives 0 to 5.
        if (d >= 0) {
            return {snapshot.start, std::min(snapshot.end + d, scale)};
        }
        return {std::max(snapshot.start + d, 0.0), snapshot.end};
    }
    const double length = std::max(snapshot.end - snapshot.start, minimumMovedLength(kind));
    // The lower limit is applied last, so a block longer than the scale starts at 0 and runs past
    // the end. With a scale of 60, 2 to 5 moved by 60 s stops at 57 to 60.
    const double start = std::max(std::min(snapshot.start + d, scale - length), 0.0);
    return {start, start + length};
}

BlockSpan BlockDragMath::resize(BlockKind kind, ResizeEdge edge, BlockSpan snapshot, double tx,
                                double duration, double totalWidth) {
    const double d = delta(kind, tx, duration, totalWidth);
    if (edge == ResizeEdge::leading) {
        return {snapshot.start + d, snapshot.end};
    }
    return {snapshot.start, snapshot.end + d};
}

}  // namespace quillorbit
