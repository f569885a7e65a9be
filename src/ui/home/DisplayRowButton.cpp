/*
 * Paints the whole row by hand, without child widgets, in the order background, symbol, two lines
 * of text, check mark. The display and the selected flag are fixed at construction, so a change of
 * selection takes a new button.
 */
#include "ui/home/DisplayRowButton.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/home/SetupTexts.h"

#include <QPainter>
#include <QPainterPath>

namespace quillorbit {

DisplayRowButton::DisplayRowButton(const DisplayInfo& display, bool selected, QWidget* parent)
    : QAbstractButton(parent), display_(display), selected_(selected) {
    // The title is only painted and never set as the button's text, so assistive technology needs
    // it given here.
    setAccessibleName(SetupTexts::displayTitle(display));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DisplayRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, Style::color(NamedColor::controlBackground));

    // At the hinted size of 196x52 this runs from x 10 to 185 and y 10 to 41.
    const QRect inner = rect().adjusted(10, 10, -10, -10);
    const QPixmap symbol =
        Symbols::pixmap(QStringLiteral("display"), 20, Style::color(NamedColor::text));
    painter.drawPixmap(inner.left() + 4, inner.center().y() - 10, symbol);

    // The symbol has a column of 28, its 20 pixels inset by 4 on each side, followed by a gap of
    // 10.
    const int textLeft = inner.left() + 28 + 10;
    const QFont titleFont = Style::font(TextStyle::body);
    const QFont sizeFont = Style::font(TextStyle::caption);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int sizeHeight = QFontMetrics(sizeFont).height();
    const int top = inner.center().y() - (titleHeight + 2 + sizeHeight) / 2;
    // With a row 196 wide the text gets 185 - 48 = 137 pixels, or 113 when selected; it then ends
    // at 161, which leaves 8 pixels before the check mark at 169.
    const int textWidth = inner.right() - textLeft - (selected_ ? 24 : 0);
    painter.setFont(titleFont);
    painter.setPen(Style::color(NamedColor::text));
    // Only the title is shortened with an ellipsis; the size below it is drawn as it is.
    painter.drawText(QRect(textLeft, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(SetupTexts::displayTitle(display_),
                                                        Qt::ElideRight, textWidth));
    painter.setFont(sizeFont);
    painter.setPen(Style::color(NamedColor::secondary));
    painter.drawText(QRect(textLeft, top + titleHeight + 2, textWidth, sizeHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, SetupTexts::displaySize(display_));
    if (selected_) {
        const QPixmap check = Symbols::pixmap(QStringLiteral("checkmark.circle.fill"), 16,
                                              Style::color(NamedColor::accent));
        painter.drawPixmap(inner.right() - 16, inner.center().y() - 8, check);
    }
}

}  // namespace quillorbit
