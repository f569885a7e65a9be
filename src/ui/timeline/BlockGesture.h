#pragma once

#include "ui/timeline/BlockDragMath.h"

#include <QPointF>

#include <functional>
#include <optional>

namespace quillorbit {

// Where a press landed on a block.
enum class BlockPart { body, leadingHandle, trailingHandle };

// What a block reports; its row decides what each call does.
struct BlockCallbacks {
    std::function<void()> onSelect;
    std::function<void()> onBeginEdit;
    std::function<void(BlockSpan)> onUpdate;
    std::function<void()> onEndEdit;
};

// The gestures of one block, without a widget: a press that travels less than the minimum
// distance before its release is a tap (onSelect); one that travels further is a move (from
// the body) or a resize (from a handle). A drag calls onBeginEdit once at its first change,
// onUpdate at every new pointer position (a release elsewhere included) and onEndEdit
// once at its end; every report is computed from the
// times the item had when the drag began and the total travel, so rebuilding the block with
// updated times during the drag changes nothing. Pointer positions must be in a coordinate
// space that does not move with the block (global positions).
class BlockGesture {
  public:
    explicit BlockGesture(BlockKind kind) : kind_(kind) {}

    BlockKind kind() const { return kind_; }
    // The item as its row last passed it.
    void setItem(BlockSpan span, double duration, double totalWidth, bool extendsWithShift);
    void setCallbacks(BlockCallbacks callbacks) { callbacks_ = std::move(callbacks); }
    BlockSpan span() const { return span_; }

    void press(BlockPart part, QPointF position);
    void move(QPointF position);
    void release(QPointF position);
    // Ends a running drag as a release would (the block goes away or loses the pointer);
    // forgets a pending tap.
    void cancel();
    bool isPressed() const { return pressedPart_.has_value(); }
    bool isDragging() const { return dragging_; }

  private:
    void change(QPointF position);
    void finishDrag();

    BlockKind kind_;
    BlockSpan span_;
    double duration_ = 0;
    double totalWidth_ = 0;
    bool extendsWithShift_ = false;
    BlockCallbacks callbacks_;
    std::optional<BlockPart> pressedPart_;
    QPointF pressPosition_;
    // Where the last change was reported; a release there reports nothing new.
    QPointF lastPosition_;
    bool dragging_ = false;
    // The item's times when the running drag began.
    std::optional<BlockSpan> snapshot_;
};

}  // namespace quillorbit
