/*
 * Draws one timeline item and translates mouse, menu and tooltip events on it into calls its row
 * has supplied. The row pushes in data through setState() and setCallbacks(); setState() derives
 * the widget's whole-pixel geometry from the times, and contentRect() recovers the exact
 * fractional rectangle inside it. Painting, hit testing and the delete button all start from that
 * rectangle, so what is drawn and what reacts stay aligned. Left presses go either to the delete
 * button or to the gesture object, which decides between tap and drag.
 */
#include "ui/timeline/EditableTimelineBlock.h"

#include "ui/common/BandedPaint.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/timeline/TimelineBlockLabels.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {
// The delete button of an item block overhangs its top-trailing corner by this much.
constexpr double kOverhang = 7;
constexpr int kSymbolSize = 12;

QString deleteButtonHelp() {
    return QStringLiteral("Remove selected timeline item");
}
}  // namespace

// Only the centre of the rectangle is used; the sizes are fixed. The disc has radius 7.5 and the
// shadow 8.5, so the whole drawing is 17 across and fits the 18-unit button square. The save and
// restore keep the caller's pen, brush and render hints intact.
void paintTimelineDeleteButton(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect.center();
    const double radius = 7.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 84));
    painter.drawEllipse(centre, radius + 1, radius + 1);
    painter.setBrush(TimelineColors::color(TimelineColor::red));
    painter.drawEllipse(centre, radius, radius);
    QPen cross(Qt::white, 1.8);
    cross.setCapStyle(Qt::RoundCap);
    painter.setPen(cross);
    const double arm = 3;
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    painter.restore();
}

EditableTimelineBlock::EditableTimelineBlock(BlockKind kind, const QUuid& id, QWidget* parent)
    : QWidget(parent), id_(id), gesture_(kind) {
    // The margins around the content are not part of the item. Without a background fill, the row
    // stays visible through them.
    setAttribute(Qt::WA_NoSystemBackground);
}

EditableTimelineBlock::~EditableTimelineBlock() {
    // A block that goes away in the middle of a drag still closes the drag's edit bracket.
    gesture_.cancel();
}

// Defined by exclusion, so a kind added to BlockKind gets the item layout, with symbol and
// overhanging delete button, unless it is listed here.
bool EditableTimelineBlock::isItemBlock() const {
    return kind() != BlockKind::editAction && kind() != BlockKind::zoomSegment;
}

double EditableTimelineBlock::blockWidth() const {
    return BlockDragMath::width(kind(), state_.span, state_.duration, state_.totalWidth);
}

void EditableTimelineBlock::setState(const State& state) {
    state_ = state;
    gesture_.setItem(state.span, state.duration, state.totalWidth, state.extendsWithShift);
    const double left = BlockDragMath::left(state.span.start, state.duration, state.totalWidth);
    const double w = blockWidth();
    // Item blocks need room to the right for the overhanging button, because a widget can neither
    // paint nor receive clicks outside its own geometry. The extra 1 leaves a pixel beyond the
    // button's edge.
    const double overhang = isItemBlock() && state.showsDeleteControls ? kOverhang + 1 : 0;
    // Geometry is whole pixels; the fraction is kept for painting.
    const double x = std::isfinite(left) ? std::clamp(left, -1e6, 1e6) : 0;
    // The left edge rounds down and the width rounds up after adding the lost fraction, so the
    // content is not cut off. With left 10.4, width 50.3 and overhang 8, the widget starts at 10
    // and is ceil(58.7) = 59 wide. The limits of 1e6 keep the conversions to int in range when the
    // row is zoomed far in.
    setGeometry(static_cast<int>(std::floor(x)), 0,
                static_cast<int>(std::ceil(std::min(w, 1e6) + overhang + (x - std::floor(x)))),
                static_cast<int>(std::ceil(state.height)));
    update();
    emit stateChanged();
}

void EditableTimelineBlock::setCallbacks(BlockCallbacks callbacks, std::function<void()> onRemove,
                                         QList<BlockMenuEntry> menu) {
    gesture_.setCallbacks(std::move(callbacks));
    onRemove_ = std::move(onRemove);
    menu_ = std::move(menu);
}

QRectF EditableTimelineBlock::contentRect() const {
    const double left = BlockDragMath::left(state_.span.start, state_.duration, state_.totalWidth);
    // This is the part of the position that setState() rounded away. Adding it back keeps the
    // drawing at the exact time position, for example 0.4 inside a widget placed at 10 for a left
    // edge of 10.4.
    const double fraction = std::isfinite(left) ? left - std::floor(left) : 0;
    const double h = BlockDragMath::contentHeight(kind());
    return {fraction, (state_.height - h) / 2, std::min(blockWidth(), 1e6), h};
}

bool EditableTimelineBlock::showsDeleteButton() const {
    if (!state_.showsDeleteControls) {
        return false;
    }
    // A zoom segment of 28 or narrower shows no button; the other kinds show it at any width.
    return kind() != BlockKind::zoomSegment || blockWidth() > 28;
}

QRectF EditableTimelineBlock::deleteButtonRect() const {
    if (!showsDeleteButton()) {
        return {};
    }
    const QRectF c = contentRect();
    const double s = kDeleteButtonSize;
    if (isItemBlock()) {
        // For content reaching from 0 to 100, the button spans 89 to 107, so 7 of its 18 units
        // stick out on the right, and as many above the top edge.
        return {c.right() - s + kOverhang, c.top() - kOverhang, s, s};
    }
    // Just before the trailing handle, raised above the centre line.
    const double lift = kind() == BlockKind::editAction ? 8 : 7;
    // On narrow blocks the button falls back to the horizontal centre. Content from 0 to 100 gives
    // max(66, 41) = 66, directly before the trailing handle; content from 0 to 30 gives max(-4, 6)
    // = 6.
    const double x = std::max(c.right() - kHandleWidth - s, c.center().x() - s / 2);
    return {x, c.center().y() - s / 2 - lift, s, s};
}

void EditableTimelineBlock::paintEvent(QPaintEvent*) {
    if (skipsPaint_ && skipsPaint_()) {
        return;
    }
    QPainter painter(this);
    paint(painter);
}

void EditableTimelineBlock::paint(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF content = contentRect();
    if (isItemBlock()) {
        paintItemBlock(painter, content);
    } else {
        paintRangeBlock(painter, content);
    }
    // Drawn last so that it lies over the fill, text and handles.
    if (showsDeleteButton()) {
        paintTimelineDeleteButton(painter, deleteButtonRect());
    }
}

// Works in three passes: the fill, then symbol and text, then handles and selection outline. The
// handles therefore cover any text that reaches under them.
void EditableTimelineBlock::paintItemBlock(QPainter& painter, const QRectF& content) const {
    const BlockLook& look = state_.look;
    const QColor kind = TimelineColors::color(look.color);
    // The shapes in bands (whole, they are fills the raster engine would wait on), the text
    // once.
    BandedPaint::paint(painter, rect(), [&] {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TimelineColors::color(look.color, look.fillOpacity));
        painter.drawRoundedRect(content, 5, 5);
    });
    // Symbol and text side by side, centred, with 8 points on each side.
    const QRectF inner = content.adjusted(8, 0, -8, 0);
    const QFont font = Style::font(TextStyle::caption2Semibold);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QPixmap symbol =
        look.symbol.isEmpty() ? QPixmap() : Symbols::pixmap(look.symbol, kSymbolSize, kind);
    const double symbolWidth = symbol.isNull() ? 0 : kSymbolSize + 4;
    // The symbol takes 16 units (12 plus a gap of 4) before the text is shortened. A block 100
    // wide has 84 inside its padding and 68 left for text. On very narrow blocks the remainder
    // would be negative, hence the lower bound of 0.
    const QString text =
        metrics.elidedText(look.text, Qt::ElideRight, std::max(inner.width() - symbolWidth, 0.0));
    const double total = symbolWidth + metrics.horizontalAdvance(text);
    double x = inner.center().x() - total / 2;
    // Below a block width of 28 the inner width is less than 12 and the symbol is left out, though
    // its space stays reserved in x.
    if (!symbol.isNull() && inner.width() >= kSymbolSize) {
        painter.drawPixmap(QPointF(x, content.center().y() - kSymbolSize / 2.0), symbol);
    }
    x += symbolWidth;
    painter.setPen(kind);
    painter.drawText(QRectF(x, content.top(), inner.right() - x + 1, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    BandedPaint::paint(painter, rect(), [&] {
        paintHandles(painter, content);
        if (state_.isSelected) {
            painter.setPen(QPen(kind, 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on its path, so insetting by 1 keeps the outline
            // inside the content rectangle.
            painter.drawRoundedRect(content.adjusted(1, 1, -1, -1), 4, 4);
        }
    });
}

// Unlike an item block, the text comes last, over the handles, and is centred in the full content
// without being shortened.
void EditableTimelineBlock::paintRangeBlock(QPainter& painter, const QRectF& content) const {
    const BlockLook& look = state_.look;
    const QColor kind = TimelineColors::color(look.color);
    // The shapes in bands (whole, they are fills the raster engine would wait on), the text
    // once.
    BandedPaint::paint(painter, rect(), [&] {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TimelineColors::color(look.color, look.fillOpacity));
        painter.drawRoundedRect(content, 4, 4);
        if (state_.isSelected) {
            painter.setPen(QPen(look.whiteOutline ? QColor(Qt::white) : kind, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(content.adjusted(1, 1, -1, -1), 3, 3);
        }
        paintHandles(painter, content);
    });
    if (!look.text.isEmpty()) {
        painter.setFont(Style::font(TextStyle::caption2Semibold));
        painter.setPen(look.whiteText ? QColor(Qt::white) : kind);
        painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, look.text);
    }
}

void EditableTimelineBlock::paintHandles(QPainter& painter, const QRectF& content) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(TimelineColors::color(state_.look.color, 0.82));
    const double bar = 6;
    // Each bar is 6 wide in the middle of a 16-wide handle zone, 5 units in from either side. The
    // whole zone takes the press, not just the visible bar.
    const double inset = (kHandleWidth - bar) / 2;
    painter.drawRoundedRect(QRectF(content.left() + inset, content.top(), bar, content.height()), 2,
                            2);
    painter.drawRoundedRect(
        QRectF(content.right() - kHandleWidth + inset, content.top(), bar, content.height()), 2, 2);
}

void EditableTimelineBlock::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF p = event->position();
    // Tested before the content because the button overlaps it and also reaches into the margins.
    // A hidden button has an empty rectangle, which contains no point.
    if (deleteButtonRect().contains(p)) {
        deletePressed_ = true;
        return;
    }
    const QRectF content = contentRect();
    if (!content.contains(p)) {
        // The transparent margins belong to the row.
        event->ignore();
        return;
    }
    BlockPart part = BlockPart::body;
    // The leading handle is tested first and wins where the zones overlap, on blocks narrower than
    // 32. At a width of 20, positions below 16 resize the start, the rest resize the end, and no
    // body is left to move.
    if (p.x() < content.left() + kHandleWidth) {
        part = BlockPart::leadingHandle;
    } else if (p.x() >= content.right() - kHandleWidth) {
        part = BlockPart::trailingHandle;
    }
    gesture_.press(part, event->globalPosition());
}

void EditableTimelineBlock::mouseMoveEvent(QMouseEvent* event) {
    gesture_.move(event->globalPosition());
}

void EditableTimelineBlock::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A press on the delete button never reached the gesture, so its release must not either.
    // Letting go outside the button abandons the removal.
    if (deletePressed_) {
        deletePressed_ = false;
        if (deleteButtonRect().contains(event->position()) && onRemove_) {
            // Removing the item may lead the row to replace the callbacks or drop this block. The
            // local copy keeps the function alive while it runs.
            const auto remove = onRemove_;
            remove();
        }
        return;
    }
    gesture_.release(event->globalPosition());
}

void EditableTimelineBlock::contextMenuEvent(QContextMenuEvent* event) {
    if (!contentRect().contains(event->pos()) || menu_.isEmpty()) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    QList<QAction*> actions;
    for (const BlockMenuEntry& entry : menu_) {
        if (entry.dividerBefore) {
            menu.addSeparator();
        }
        QAction* action = menu.addAction(TimelineBlockLabels::menuText(entry.title));
        if (entry.destructive) {
            action->setIcon(Symbols::icon(QStringLiteral("xmark")));
        }
        // Separators are not recorded, so a position in this list equals the entry's position in
        // menu_.
        actions.append(action);
    }
    const QAction* chosen = menu.exec(event->globalPos());
    // Dismissing the menu makes exec() return null, which is not in the list; the index is then -1
    // and nothing runs.
    const qsizetype index = actions.indexOf(chosen);
    if (index >= 0) {
        triggerMenuEntry(index);
    }
}

void EditableTimelineBlock::triggerMenuEntry(qsizetype index) {
    if (index < 0 || index >= menu_.size()) {
        return;
    }
    // Copied before the call because the action may cause menu_ to be replaced while it is still
    // running.
    const auto action = menu_[index].action;
    if (action) {
        action();
    }
}

bool EditableTimelineBlock::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (deleteButtonRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), deleteButtonHelp(), this);
        } else {
            QToolTip::hideText();
        }
        // Consumed whether or not the pointer is over the button, so the request does not travel
        // on to the parent row.
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quillorbit
