/*
 * Paints an antialiased rounded rectangle, first the fill and then the outline over it, skipping
 * either one that has no colour.
 */
#include "ui/common/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace quillorbit {

RoundedPanel::RoundedPanel(std::optional<NamedColor> fill, std::optional<NamedColor> outline,
                           double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), outline_(outline), radius_(radius) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the outline, centred on the path, inside the widget: at
    // width 100 the path runs from 0.5 to 99.5 and its stroke covers 0 to 100.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(area, radius_, radius_);
    if (fill_) {
        painter.fillPath(path, Style::color(*fill_));
    }
    if (outline_) {
        painter.setPen(QPen(Style::color(*outline_), 1));
        painter.drawPath(path);
    }
}

}  // namespace quillorbit
