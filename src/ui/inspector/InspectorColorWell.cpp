/*
 * A tool button that paints its bound colour as its own icon. The colour is fetched through the
 * read callback, a click opens the dialog, and a valid choice goes through pick() to the write
 * callback and is then read back.
 */
#include "ui/inspector/InspectorColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace quillorbit {

InspectorColorWell::InspectorColorWell(std::function<QColor()> read,
                                       std::function<void(const QColor&)> write, QWidget* parent)
    : QToolButton(parent), read_(std::move(read)), write_(std::move(write)) {
    setFixedSize(44, 24);
    setIconSize(QSize(36, 16));
    connect(this, &QToolButton::clicked, this, &InspectorColorWell::choose);
    refresh();
}

void InspectorColorWell::pick(const QColor& color) {
    if (!color.isValid()) {
        return;
    }
    write_(color);
    // Reads the colour again instead of showing the argument, so the swatch follows what the
    // binding now holds.
    refresh();
}

void InspectorColorWell::refresh() {
    show(read_());
}

void InspectorColorWell::choose() {
    const QColor color =
        QColorDialog::getColor(shown_, this, QString(), QColorDialog::ShowAlphaChannel);
    if (color.isValid()) {
        pick(color);
    }
}

void InspectorColorWell::show(const QColor& color) {
    // The icon test lets the very first call paint even when the bound colour equals the default,
    // invalid shown_.
    if (color == shown_ && !icon().isNull()) {
        return;
    }
    shown_ = color;
    // The colour over a checkerboard, so its opacity shows.
    QPixmap swatch(iconSize());
    swatch.fill(Qt::white);
    QPainter painter(&swatch);
    for (int y = 0; y < swatch.height(); y += 4) {
        // Shifts every second row by one square: y = 0 starts at x = 0, y = 4 starts at x = 4.
        for (int x = (y / 4 % 2) * 4; x < swatch.width(); x += 8) {
            painter.fillRect(x, y, 4, 4, QColor(204, 204, 204));
        }
    }
    painter.fillRect(swatch.rect(), color);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(QIcon(swatch));
}

}  // namespace quillorbit
