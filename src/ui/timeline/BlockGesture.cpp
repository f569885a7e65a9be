/*
 * Turns pointer events on a block into a selection or an edit, reported through callbacks. A press
 * is remembered until move has travelled far enough to start a drag; the first change then takes a
 * snapshot and calls onBeginEdit, onUpdate follows with spans from BlockDragMath, and finishDrag
 * closes with onEndEdit. A release without a drag calls onSelect instead.
 */
#include "ui/timeline/BlockGesture.h"

#include <QLineF>

namespace quillorbit {

namespace {
// Calls a copy: the callback may make the row pass the block new callbacks.
template <class F, class... Args>
void call(const F& callback, Args... args) {
    if (const F copy = callback) {
        copy(args...);
    }
}
}  // namespace

void BlockGesture::setItem(BlockSpan span, double duration, double totalWidth,
                           bool extendsWithShift) {
    span_ = span;
    duration_ = duration;
    totalWidth_ = totalWidth;
    extendsWithShift_ = extendsWithShift;
}

void BlockGesture::press(BlockPart part, QPointF position) {
    if (dragging_) {
        finishDrag();
    }
    pressedPart_ = part;
    pressPosition_ = position;
    lastPosition_ = position;
}

void BlockGesture::move(QPointF position) {
    if (!pressedPart_) {
        return;
    }
    // Vertical travel counts too: an offset of (6, 8) has length 10 and starts a drag with tx = 6.
    if (!dragging_ &&
        QLineF(pressPosition_, position).length() >= BlockDragMath::kMinimumDragDistance) {
        dragging_ = true;
    }
    if (dragging_ && position != lastPosition_) {
        lastPosition_ = position;
        change(position);
    }
}

void BlockGesture::release(QPointF position) {
    if (!pressedPart_) {
        return;
    }
    move(position);
    // Read after move, which can itself start the drag when the release is the first event far
    // from the press.
    const bool wasDragging = dragging_;
    pressedPart_.reset();
    if (wasDragging) {
        finishDrag();
    } else {
        call(callbacks_.onSelect);
    }
}

void BlockGesture::cancel() {
    pressedPart_.reset();
    if (dragging_) {
        finishDrag();
    }
}

void BlockGesture::change(QPointF position) {
    if (!snapshot_) {
        // Kept for the whole drag: tx is the total travel, so adding it to a span_ already updated
        // through setItem would count the travel twice.
        snapshot_ = span_;
        call(callbacks_.onBeginEdit);
    }
    const double tx = position.x() - pressPosition_.x();
    const BlockPart part = pressedPart_.value_or(BlockPart::body);
    const BlockSpan next =
        part == BlockPart::body
            ? BlockDragMath::move(kind_, *snapshot_, tx, duration_, totalWidth_, extendsWithShift_)
            : BlockDragMath::resize(
                  kind_,
                  part == BlockPart::leadingHandle ? ResizeEdge::leading : ResizeEdge::trailing,
                  *snapshot_, tx, duration_, totalWidth_);
    call(callbacks_.onUpdate, next);
}

void BlockGesture::finishDrag() {
    // State is cleared before onEndEdit runs, so the callback meets a gesture that is no longer
    // dragging.
    dragging_ = false;
    const bool began = snapshot_.has_value();
    snapshot_.reset();
    if (began) {
        call(callbacks_.onEndEdit);
    }
}

}  // namespace quillorbit
