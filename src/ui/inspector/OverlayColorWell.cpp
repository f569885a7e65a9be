/*
 * A label beside a swatch button, bound to a colour by two callbacks. refresh() reads the colour,
 * remembers it and paints the button's icon; a click opens the dialog on the remembered colour,
 * and choose() passes a valid result to the write callback.
 */
#include "ui/inspector/OverlayColorWell.h"

#include "ui/common/Style.h"
#include "ui/inspector/InspectorValueRow.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace quillorbit {

OverlayColorWell::OverlayColorWell(const QString& label, std::function<QColor()> read,
                                   std::function<void(const QColor&)> write, QWidget* parent)
    : QWidget(parent), label_(label), read_(std::move(read)), write_(std::move(write)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* title = new QLabel(label, this);
    title->setTextFormat(Qt::PlainText);
    title->setFixedWidth(InspectorValueRow::kLabelWidth);
    swatch_ = new QToolButton(this);
    swatch_->setAccessibleName(label);
    swatch_->setFixedSize(44, 22);
    swatch_->setIconSize(QSize(36, 14));
    connect(swatch_, &QToolButton::clicked, this, &OverlayColorWell::openChooser);
    row->addWidget(title);
    row->addWidget(swatch_);
    row->addStretch();
    refresh();
}

void OverlayColorWell::refresh() {
    // Kept because openChooser() starts the dialog from this colour, which is therefore the one
    // last displayed.
    shown_ = read_();
    // The colour over a checkerboard, so that its opacity shows.
    QPixmap picture(36, 14);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // Two rows of 7-pixel squares fill the height of 14: the row at y = 0 starts at x = 0, the row
    // at y = 7 at x = 7.
    for (int y = 0; y < 14; y += 7) {
        for (int x = (y / 7) % 2 * 7; x < 36; x += 14) {
            painter.fillRect(x, y, 7, 7, QColor(0xcc, 0xcc, 0xcc));
        }
    }
    painter.fillRect(picture.rect(), shown_);
    painter.setPen(Style::color(NamedColor::separator));
    // A one-pixel outline reaches one pixel past its rectangle on the right and bottom, so the
    // rectangle is shrunk to keep it inside the picture.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    painter.end();
    swatch_->setIcon(QIcon(picture));
}

// A cancelled dialog reports an invalid colour, which writes nothing. The swatch is not repainted
// here; it changes with the next refresh().
void OverlayColorWell::choose(const QColor& color) {
    if (color.isValid()) {
        write_(color);
    }
}

void OverlayColorWell::openChooser() {
    const QColor picked =
        QColorDialog::getColor(shown_, window(), label_, QColorDialog::ShowAlphaChannel);
    choose(picked);
}

}  // namespace quillorbit
