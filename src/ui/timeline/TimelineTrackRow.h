#pragma once

#include "editor/EditorVM.h"
#include "ui/timeline/EditableTimelineBlock.h"
#include "ui/timeline/PaintOverlay.h"
#include "ui/timeline/PlayheadStrip.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace quillorbit {

// The common part of the rows that show items as editable blocks: the blocks, kept by item id
// and updated in place on every change of the editor, the two modifier modes handed to every
// block, and the helpers to paint the background and the playhead. A playhead change only
// repaints the strips the playhead leaves and enters.
// The row keeps a picture of itself with its blocks, drawn again after a change: a paint copies
// it, and the blocks' own paint events, which follow the row's, draw nothing. The overlay with
// the playhead, painted last, ends that.
// The blocks sit on a layer that covers the row and passes the events it gets on to the row.
// Showing a widget in a window under the pointer asks the display server where the pointer is
// (a round trip, for the enter and leave events); the blocks a refresh adds are shown with the
// layer, in one such round trip, instead of one each.
class TimelineTrackRow : public QWidget {
    Q_OBJECT

  public:
    TimelineTrackRow(EditorVM& editor, int height, QWidget* parent = nullptr);
    // Ends a drag that is still running (its edit bracket closes) while the row is whole.
    ~TimelineTrackRow() override;

    void setShowsDeleteControls(bool shows);
    void setExtendsWithShift(bool extends);
    bool showsDeleteControls() const { return showsDeleteControls_; }
    bool extendsWithShift() const { return extendsWithShift_; }

    // The block of an item, or null; the ids of the blocks in list order.
    EditableTimelineBlock* block(const QUuid& id) const { return blocks_.value(id); }
    QList<QUuid> blockIds() const { return order_; }

    // Brings the blocks up to the editor's lists (called on every relevant change).
    void refresh();

  protected:
    // One block as the row wants it drawn and wired.
    struct BlockEntry {
        QUuid id;
        BlockKind kind = BlockKind::editAction;
        BlockSpan span;
        BlockLook look;
        bool isSelected = false;
        double duration = 0;  // what the block's drags and placement see
        BlockCallbacks callbacks;
        std::function<void()> onRemove;
        QList<BlockMenuEntry> menu;
    };

    virtual QList<BlockEntry> blockEntries() const = 0;
    // What the row draws under its blocks: the background and anything on it.
    virtual void paintBelowBlocks(QPainter& painter) const = 0;
    // Draws the row's picture again and repaints the row.
    void redraw();

    // The editor, or null once it is gone.
    EditorVM* editor() const { return editor_.data(); }
    // The project length the row's width spans: the document's duration when positive and
    // finite, at least 0.001 s, else 0.001 s.
    double placementDuration() const;
    // x of a time in the row.
    double xOf(double seconds) const;
    void paintBackground(QPainter& painter, const QColor& color) const;
    void paintPlayhead(QPainter& painter, const QColor& color) const;
    // What is drawn above the blocks (the playhead); nothing unless overridden.
    virtual void paintAboveBlocks(QPainter& painter) const;
    // Runs `change` as one undo step (a menu or picker choice): one snapshot, no more.
    void commitDiscrete(const std::function<void(EditorVM&)>& change) const;
    // Keeps `widget` (a header control) above the blocks, so that no item can cover it.
    void keepAboveBlocks(QWidget* widget) { aboveBlocks_.append(widget); }
    // The standard wiring of a block's drag bracket to the editor.
    BlockCallbacks bracketCallbacks() const;

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) final;

  private:
    void drawPicture();

    QPointer<EditorVM> editor_;
    bool showsDeleteControls_ = false;
    bool extendsWithShift_ = false;
    QHash<QUuid, EditableTimelineBlock*> blocks_;
    QList<QUuid> order_;
    QWidget* blockLayer_ = nullptr;  // the blocks' parent, under everything else
    PaintOverlay* overlay_ = nullptr;
    QList<QWidget*> aboveBlocks_;
    QPixmap picture_;             // the background and the blocks; null: to be drawn
    bool blocksPainted_ = false;  // from the row's paint until the overlay's
    mutable PlayheadStrip playhead_{*this, 1};
};

}  // namespace quillorbit
