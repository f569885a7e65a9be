/*
 * Measures and paints a single-line capsule. set() and setStretched() store state and ask for a
 * new layout or a repaint; the size hints and paintEvent() read that state later. contentWidth()
 * and paintEvent() must reserve the same room for the mark, or the chip would be laid out for one
 * content and drawn with another.
 */
#include "ui/inspector/rows/CapsuleChip.h"

#include "ui/common/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace quillorbit {

namespace {

constexpr int kMarkSize = 9;
constexpr int kMarkGap = 3;
// The least inset of a chip narrower than its content with the full padding.
constexpr int kTightPadding = 2;

}  // namespace

CapsuleChip::CapsuleChip(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setFont(Style::font(TextStyle::caption2Semibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleChip::set(const QString& text, Mark mark, const QColor& foreground,
                      const QColor& fill) {
    // Compared before the fields are overwritten. Going from checked to open keeps the width, so
    // it needs a repaint but no new layout.
    const bool resized = text != text_ || (mark == Mark::none) != (mark_ == Mark::none);
    text_ = text;
    mark_ = mark;
    foreground_ = foreground;
    fill_ = fill;
    setAccessibleName(text);
    if (resized) {
        updateGeometry();
    }
    update();
}

void CapsuleChip::setStretched(bool stretched) {
    horizontalPadding_ = stretched ? 7 : 6;
    verticalPadding_ = stretched ? 5 : 3;
    setSizePolicy(stretched ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    stretched_ = stretched;
    // Comes after stretched_ is stored, because minimumSizeHint() chooses by it.
    updateGeometry();
}

int CapsuleChip::contentWidth() const {
    const int textWidth = fontMetrics().horizontalAdvance(text_);
    return mark_ == Mark::none ? textWidth : kMarkSize + kMarkGap + textWidth;
}

QSize CapsuleChip::sizeHint() const {
    // A pixel on each side for text measured wider when drawn than when advanced.
    return {contentWidth() + 2 * horizontalPadding_ + 2,
            std::max(fontMetrics().height(), kMarkSize) + 2 * verticalPadding_};
}

// Stretched, with a mark and a text 40 wide, the content is 9 + 3 + 40 = 52: the hint is 52 + 14 +
// 2 = 68 wide, the minimum 52 + 4 + 2 = 58.
QSize CapsuleChip::minimumSizeHint() const {
    // A stretched chip may give up its padding, never its content.
    return stretched_ ? QSize(contentWidth() + 2 * kTightPadding + 2, sizeHint().height())
                      : sizeHint();
}

void CapsuleChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, fill_);

    // Content centred; a narrow chip gives up its padding first, then cuts the text with an
    // ellipsis.
    const int available = width() - 2 * kTightPadding;
    const int markWidth = mark_ == Mark::none ? 0 : kMarkSize + kMarkGap;
    // At width 50 with a mark, 46 is available and the text gets 34. The clamp keeps a very narrow
    // chip from asking for a negative width.
    const QString shown =
        fontMetrics().elidedText(text_, Qt::ElideRight, std::max(0, available - markWidth));
    const int content = markWidth + fontMetrics().horizontalAdvance(shown);
    qreal x = (width() - content) / 2.0;
    const qreal mid = height() / 2.0;
    if (mark_ != Mark::none) {
        // Inset by half a pixel, so the circle is 8 wide and its outline has room in the 9-pixel
        // mark.
        const QRectF circle(x + 0.5, mid - kMarkSize / 2.0 + 0.5, kMarkSize - 1, kMarkSize - 1);
        if (mark_ == Mark::checked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(foreground_);
            painter.drawEllipse(circle);
            // An opaque fill makes the tick look cut out of the circle. A translucent one would
            // barely show on the foreground colour, so the window background is used instead.
            QPen tick(fill_.alpha() == 255 ? fill_ : Style::color(NamedColor::windowBackground),
                      1.4);
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            painter.setPen(tick);
            QPainterPath check;
            check.moveTo(circle.left() + circle.width() * 0.28,
                         circle.top() + circle.height() * 0.52);
            check.lineTo(circle.left() + circle.width() * 0.44,
                         circle.top() + circle.height() * 0.68);
            check.lineTo(circle.left() + circle.width() * 0.74,
                         circle.top() + circle.height() * 0.34);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(check);
        } else {
            painter.setPen(QPen(foreground_, 1.2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle);
        }
        x += markWidth;
    }
    painter.setPen(foreground_);
    painter.setFont(font());
    // The rectangle runs on to the right edge, so text drawn slightly wider than measured is not
    // cut.
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace quillorbit
