#pragma once

#include "ui/timeline/BlockGesture.h"
#include "ui/timeline/TimelineColors.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace quillorbit {

// How a block looks: its kind colour, fill and text (painted as plain text).
struct BlockLook {
    TimelineColor color = TimelineColor::blue;
    double fillOpacity = 0.3;
    bool whiteOutline = false;  // the selection outline is white instead of the kind colour
    QString text;               // empty: none
    QString symbol;             // item blocks: the symbol before the text; empty: none
    bool whiteText = false;
};

// One entry of a block's context menu.
struct BlockMenuEntry {
    QString title;  // shown as it is ("&" is not a mnemonic)
    bool destructive = false;
    bool dividerBefore = false;
    std::function<void()> action;
};

// One editable item on a timeline row: paints itself over the item's time range and turns
// presses into taps, move and resize drags (BlockGesture), the delete button and the context
// menu. It holds no document state; its row passes the item's times and look on every refresh
// and decides what each callback does. Kept by its row across refreshes (keyed by the item's
// id), so a running drag survives them.
class EditableTimelineBlock : public QWidget {
    Q_OBJECT

  public:
    struct State {
        BlockSpan span;
        BlockLook look;
        bool isSelected = false;
        double duration = 0;    // the project length the row width spans
        double totalWidth = 0;  // the row's width
        double height = 0;      // the row's height
        bool showsDeleteControls = false;
        bool extendsWithShift = false;
    };

    static constexpr double kHandleWidth = 16;
    static constexpr double kDeleteButtonSize = 18;

    EditableTimelineBlock(BlockKind kind, const QUuid& id, QWidget* parent);
    ~EditableTimelineBlock() override;

    const QUuid& id() const { return id_; }
    BlockKind kind() const { return gesture_.kind(); }
    const State& state() const { return state_; }
    bool isItemBlock() const;

    void setState(const State& state);
    // Draws the block in its own coordinates (its paint event does the same on itself).
    void paint(QPainter& painter) const;
    // While `skips` holds, the block's paint events draw nothing: its row has drawn it.
    void setSkipsPaint(std::function<bool()> skips) { skipsPaint_ = std::move(skips); }
    void setCallbacks(BlockCallbacks callbacks, std::function<void()> onRemove,
                      QList<BlockMenuEntry> menu);
    const QList<BlockMenuEntry>& menuEntries() const { return menu_; }

    // In the block's own coordinates: the item's rectangle and the delete button (empty when
    // not shown).
    QRectF contentRect() const;
    QRectF deleteButtonRect() const;
    double blockWidth() const;

    // Ends a running drag as its release would.
    void cancelGesture() { gesture_.cancel(); }

    // Runs the entry at `index` as a choice in the context menu would.
    void triggerMenuEntry(qsizetype index);

  signals:
    // The state changed (what the block shows may have).
    void stateChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void paintItemBlock(QPainter& painter, const QRectF& content) const;
    void paintRangeBlock(QPainter& painter, const QRectF& content) const;
    void paintHandles(QPainter& painter, const QRectF& content) const;
    bool showsDeleteButton() const;

    QUuid id_;
    BlockGesture gesture_;
    State state_;
    std::function<void()> onRemove_;
    QList<BlockMenuEntry> menu_;
    bool deletePressed_ = false;
    std::function<bool()> skipsPaint_;
};

// The delete button of blocks and badges: a red disc with a white cross and a faint shadow.
void paintTimelineDeleteButton(QPainter& painter, const QRectF& rect);

}  // namespace quillorbit
