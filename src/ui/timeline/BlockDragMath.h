#pragma once

namespace quillorbit {

// The six kinds of editable timeline blocks.
enum class BlockKind { titleCard, effectSegment, cameraLayout, overlay, editAction, zoomSegment };

// Which edge a resize drag moves: leading the start, trailing the end.
enum class ResizeEdge { leading, trailing };

// A start and an end time in seconds.
struct BlockSpan {
    double start = 0;
    double end = 0;
    bool operator==(const BlockSpan&) const = default;
};

// The arithmetic of placing and dragging a block: pure functions of the item's times, the
// project length and the row width. Drags use only the total horizontal travel since the press.
class BlockDragMath {
  public:
    BlockDragMath() = delete;

    // Drags and resizes travel this far (points) before they begin.
    static constexpr double kMinimumDragDistance = 10;

    static double minimumWidth(BlockKind kind);
    static double contentHeight(BlockKind kind);
    // The length a move keeps at least (0 for edit actions and zooms).
    static double minimumMovedLength(BlockKind kind);
    // The length placement draws at least (0.1 s for title cards and camera layouts).
    static double minimumDrawnLength(BlockKind kind);

    // max(duration, 0.001), 0.001 when the duration is not a number.
    static double placementDuration(double duration);
    // The time the row's width spans for a drag: the raw duration for title cards and camera
    // layouts (non-finite values count as 0), the placement duration for the others.
    static double timeScale(BlockKind kind, double duration);

    // The block's left edge and width in the row.
    static double left(double start, double duration, double totalWidth);
    static double width(BlockKind kind, BlockSpan span, double duration, double totalWidth);

    // A move by `tx` points from the snapshot: with `extend` one side follows the pointer,
    // otherwise the whole range moves keeping its length (at least the kind's minimum).
    static BlockSpan move(BlockKind kind, BlockSpan snapshot, double tx, double duration,
                          double totalWidth, bool extend);
    // A resize of one edge by `tx` points; nothing is clamped.
    static BlockSpan resize(BlockKind kind, ResizeEdge edge, BlockSpan snapshot, double tx,
                            double duration, double totalWidth);

  private:
    static double delta(BlockKind kind, double tx, double duration, double totalWidth);
};

}  // namespace quillorbit
