/*
 * Paints a palette row as a rounded panel with an icon column on the left and a title above an
 * optional subtitle. The texts and symbol are set once at construction; setHighlighted() changes
 * only a flag and asks for a repaint, and paintEvent() reads that flag together with the button's
 * pressed and hover state. sizeHint() and paintEvent() each work out the text heights, so their
 * fonts, margins and gap have to stay equal or the text no longer fits the row.
 */
#include "ui/commands/CommandRowButton.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace quillorbit {

CommandRowButton::CommandRowButton(const QString& symbol, const QString& title,
                                   const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), subtitle_(subtitle) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // The layout may stretch the width, while the height stays at what sizeHint() gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CommandRowButton::setHighlighted(bool highlighted) {
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        update();
    }
}

QSize CommandRowButton::sizeHint() const {
    const int titleHeight = QFontMetrics(Style::font(TextStyle::subheadlineSemibold)).height();
    const int subtitleHeight =
        subtitle_.isEmpty() ? 0 : 2 + QFontMetrics(Style::font(TextStyle::caption)).height();
    // The 22 is a floor that leaves room for the 18-pixel icon. With a title 18 high and a caption
    // 14 high the text needs 18 + 2 + 14 = 34, so the row is 9 + 34 + 9 = 52 high.
    return {300, 9 + std::max(22, titleHeight + subtitleHeight) + 9};
}

void CommandRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    QColor fill = Style::color(NamedColor::controlBackground);
    if (isDown() || underMouse() || highlighted_) {
        fill = fill.darker(108);
    }
    painter.fillPath(path, fill);
    if (highlighted_) {
        QPainterPath outline;
        // Inset by half the 1.5 pen width, so the whole stroke falls inside the widget instead of
        // being clipped at its edge.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        painter.strokePath(outline, QPen(Style::color(NamedColor::accent), 1.5));
    }

    const QRect inner = rect().adjusted(12, 9, -12, -9);
    const QPixmap icon = Symbols::pixmap(symbol_, 18, Style::color(NamedColor::accent));
    if (!icon.isNull()) {
        painter.drawPixmap(inner.left() + 2, inner.center().y() - 9, icon);
    }
    const int textLeft = inner.left() + 22 + 12;
    const QRect textRect(textLeft, inner.top(), inner.right() - textLeft, inner.height());
    const QFont titleFont = Style::font(TextStyle::subheadlineSemibold);
    const QFont subtitleFont = Style::font(TextStyle::caption);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int subtitleHeight = subtitle_.isEmpty() ? 0 : 2 + QFontMetrics(subtitleFont).height();
    int y = textRect.top() + (textRect.height() - titleHeight - subtitleHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(Style::color(NamedColor::text));
    painter.drawText(QRect(textRect.left(), y, textRect.width(), titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!subtitle_.isEmpty()) {
        y += titleHeight + 2;
        painter.setFont(subtitleFont);
        painter.setPen(Style::color(NamedColor::secondary));
        const QString elided =
            QFontMetrics(subtitleFont).elidedText(subtitle_, Qt::ElideRight, textRect.width());
        painter.drawText(QRect(textRect.left(), y, textRect.width(), subtitleHeight - 2),
                         Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
}

}  // namespace quillorbit
