/*
 * Base of a timeline row that keeps one block widget per entry and paints background and blocks
 * from one cached picture. refresh matches the widgets to blockEntries, restores the stacking and
 * drops the picture; the next paintEvent draws it again through drawPicture. After the row has
 * painted, blocksPainted_ tells the blocks to skip their own painting, until the overlay on top
 * paints and clears it. Playhead changes go to playhead_ and leave the picture as it is.
 */
#include "ui/timeline/TimelineTrackRow.h"

#include "editor/EditorVM.h"
#include "ui/common/BandedPaint.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>

#include <cmath>

namespace quillorbit {

TimelineTrackRow::TimelineTrackRow(EditorVM& editor, int height, QWidget* parent)
    : QWidget(parent), editor_(&editor) {
    setFixedHeight(height);
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    blockLayer_ = new QWidget(this);
    blockLayer_->setAttribute(Qt::WA_NoSystemBackground);
    overlay_ = new PaintOverlay(
        [this](QPainter& painter) {
            // The overlay lies above the blocks and paints after them, so the skipping ends here.
            // Left set, the flag would also silence a block that later repaints without the row.
            blocksPainted_ = false;
            paintAboveBlocks(painter);
        },
        this);
    connect(&editor, &EditorVM::playheadTimeChanged, this, [this] {
        if (editor_) {
            playhead_.moveTo(xOf(editor_->playheadTime()));
        }
    });
}

// Disconnects first, so nothing the editor emits while gestures are cancelled reaches a row being
// destroyed. The blocks still exist here, as child widgets are deleted later, in the QWidget
// destructor.
TimelineTrackRow::~TimelineTrackRow() {
    if (editor_) {
        disconnect(editor_, nullptr, this, nullptr);
    }
    for (EditableTimelineBlock* block : std::as_const(blocks_)) {
        block->cancelGesture();
    }
}

void TimelineTrackRow::paintAboveBlocks(QPainter&) const {}

void TimelineTrackRow::setShowsDeleteControls(bool shows) {
    if (showsDeleteControls_ != shows) {
        showsDeleteControls_ = shows;
        refresh();
    }
}

void TimelineTrackRow::setExtendsWithShift(bool extends) {
    if (extendsWithShift_ != extends) {
        extendsWithShift_ = extends;
        refresh();
    }
}

// A missing editor and a zero, negative or non-finite length all give 0.001, so xOf can divide by
// the result.
double TimelineTrackRow::placementDuration() const {
    const double d = editor_ ? editor_->project().duration.seconds() : 0;
    return std::isfinite(d) && d > 0 ? std::max(d, 0.001) : 0.001;
}

// 30 s of 120 s on a row 800 wide gives 200. Not clamped: a time past the end lies beyond the
// right edge.
double TimelineTrackRow::xOf(double seconds) const {
    return seconds / placementDuration() * width();
}

void TimelineTrackRow::paintBackground(QPainter& painter, const QColor& color) const {
    painter.fillRect(rect(), color);
}

void TimelineTrackRow::paintPlayhead(QPainter& painter, const QColor& color) const {
    if (!editor_) {
        return;
    }
    const double x = xOf(editor_->playheadTime());
    playhead_.paintedAt(x);
    if (std::isfinite(x)) {
        BandedPaint::fillRect(painter, QRectF(x - 1, 0, 2, height()), color);
    }
}

// Brackets a one-off change as a complete interactive edit. `change` must not destroy the editor,
// which is used again after it.
void TimelineTrackRow::commitDiscrete(const std::function<void(EditorVM&)>& change) const {
    if (EditorVM* e = editor_.data()) {
        e->beginInteractiveEdit();
        change(*e);
        e->endInteractiveEdit();
    }
}

BlockCallbacks TimelineTrackRow::bracketCallbacks() const {
    BlockCallbacks callbacks;
    // The callbacks capture this guarded pointer rather than the row, so they may outlive both the
    // row and the editor.
    QPointer<EditorVM> editor = editor_;
    callbacks.onBeginEdit = [editor] {
        if (editor) {
            editor->beginInteractiveEdit();
        }
    };
    callbacks.onEndEdit = [editor] {
        if (editor) {
            editor->endInteractiveEdit();
        }
    };
    return callbacks;
}

void TimelineTrackRow::refresh() {
    // Without an editor the list is empty, and the loop over blocks_ below then removes every
    // block.
    const QList<BlockEntry> entries = editor_ ? blockEntries() : QList<BlockEntry>{};
    QSet<QUuid> seen;
    order_.clear();
    // While a button is down or a block has the focus the layer stays: hiding it would end
    // the press or move the focus.
    bool layerHidden = false;
    // Runs before a new block is made and hides the layer at most once per refresh. Blocks shown
    // under a hidden parent do not appear one by one; they come up together when the layer is
    // shown again.
    const auto hideLayerForNewBlock = [this, &layerHidden] {
        if (!layerHidden && blockLayer_->isVisible() &&
            QGuiApplication::mouseButtons() == Qt::NoButton &&
            !blockLayer_->isAncestorOf(QApplication::focusWidget())) {
            blockLayer_->hide();
            layerHidden = true;
        }
    };
    for (const BlockEntry& entry : entries) {
        // For a repeated id the first entry wins; a second would fight over the same widget.
        if (seen.contains(entry.id)) {
            continue;
        }
        seen.insert(entry.id);
        order_.append(entry.id);
        // A reference into the map, null for a new id, so assigning to `block` below also stores
        // the new widget.
        EditableTimelineBlock*& block = blocks_[entry.id];
        if (block == nullptr || block->kind() != entry.kind) {
            if (block != nullptr) {
                block->hide();
                block->deleteLater();
            }
            hideLayerForNewBlock();
            block = new EditableTimelineBlock(entry.kind, entry.id, blockLayer_);
            // Asked at paint time, so the block sees the flag's current value.
            block->setSkipsPaint([this] { return blocksPainted_; });
            connect(block, &EditableTimelineBlock::stateChanged, this,
                    [this] { picture_ = QPixmap(); });
        }
        EditableTimelineBlock::State state;
        state.span = entry.span;
        state.look = entry.look;
        state.isSelected = entry.isSelected;
        state.duration = entry.duration;
        state.totalWidth = width();
        state.height = height();
        state.showsDeleteControls = showsDeleteControls_;
        state.extendsWithShift = extendsWithShift_;
        block->setCallbacks(entry.callbacks, entry.onRemove, entry.menu);
        block->setState(state);
        block->show();
        // Raising each block in turn puts the last entry on top and gives drawPicture its order.
        block->raise();
    }
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        // Deleted later: the block may be the one whose callback removed its item.
        it.value()->hide();
        it.value()->deleteLater();
        it = blocks_.erase(it);
    }
    blockLayer_->setGeometry(rect());
    if (layerHidden) {
        blockLayer_->show();
    }
    // From bottom to top: the block layer, these widgets, the overlay, which has to paint last to
    // clear blocksPainted_.
    for (QWidget* widget : aboveBlocks_) {
        widget->raise();
    }
    overlay_->setGeometry(rect());
    overlay_->raise();
    redraw();
}

void TimelineTrackRow::redraw() {
    picture_ = QPixmap();
    update();
}

void TimelineTrackRow::drawPicture() {
    const double dpr = devicePixelRatioF();
    // Sized in device pixels, rounded up: a width of 101 at ratio 1.5 needs 152. A new pixmap's
    // content is undefined, so paintBelowBlocks has to cover the whole row.
    picture_ = QPixmap(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))));
    picture_.setDevicePixelRatio(dpr);
    QPainter painter(&picture_);
    // A painter on a pixmap does not take up the widget's font and pen, so they are set by hand.
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    paintBelowBlocks(painter);
    // Bottom first, as the blocks stack; each clipped to itself as its own paint would be.
    for (QObject* child : blockLayer_->children()) {
        auto* block = qobject_cast<EditableTimelineBlock*>(child);
        // Skips hidden blocks that still wait for their deferred deletion. isVisibleTo also works
        // while the row itself is not on screen.
        if (block == nullptr || !block->isVisibleTo(this)) {
            continue;
        }
        painter.save();
        painter.translate(block->pos());
        painter.setClipRect(QRect(QPoint(0, 0), block->size()));
        block->paint(painter);
        painter.restore();
    }
}

void TimelineTrackRow::paintEvent(QPaintEvent* event) {
    // An empty row would give a null pixmap, which cannot be painted on.
    if (width() <= 0 || height() <= 0) {
        return;
    }
    if (picture_.isNull()) {
        drawPicture();
    }
    QPainter painter(this);
    const QRectF area = event->rect();
    const double dpr = picture_.devicePixelRatio();
    // The source rectangle is in the picture's device pixels: at ratio 2, the area (10, 0, 20, 30)
    // is read from (20, 0, 40, 60).
    painter.drawPixmap(
        area, picture_,
        QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr));
    blocksPainted_ = true;
}

void TimelineTrackRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Block states carry the row's width and height, so a new size needs new states, not just a
    // repaint.
    refresh();
}

}  // namespace quillorbit
