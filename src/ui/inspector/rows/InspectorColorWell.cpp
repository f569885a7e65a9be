/*
 * Shows a bound colour as a swatch and lets the user replace it. A press runs choose(), which
 * passes the stored colour to the chooser and any answer to pick(); pick() writes it and then
 * refreshes from the reader, so the swatch shows what was stored rather than what was chosen. The
 * reader and the writer are called unchecked and must be set; an empty chooser makes a press do
 * nothing.
 */
#include "ui/inspector/rows/InspectorColorWell.h"

#include "ui/common/Style.h"
#include "ui/inspector/rows/InspectorPickerRow.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace quillorbit {

namespace {

// Paints checkerboard, colour and outline in that order, so the board shows only as far as the
// colour is translucent.
QPixmap swatchPixmap(const QColor& color, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on whole pixels.
    shape.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 4, 4);
    painter.setClipPath(shape);
    const int cell = 5;
    for (int y = 0; y < size.height(); y += cell) {
        for (int x = 0; x < size.width(); x += cell) {
            // The cell at (0, 0) gives 0 and is light, (5, 0) gives 1 and is grey, (5, 5) gives 2
            // and is light again.
            painter.fillRect(x, y, cell, cell,
                             ((x + y) / cell) % 2 ? QColor(200, 200, 200) : QColor(250, 250, 250));
        }
    }
    painter.fillRect(pixmap.rect(), color);
    // With the clip still on, the outer half of the outline would be cut away.
    painter.setClipping(false);
    painter.setPen(QPen(Style::color(NamedColor::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    return pixmap;
}

}  // namespace

InspectorColorWell::InspectorColorWell(const QString& label, std::function<QColor()> read,
                                       std::function<void(const QColor&)> write, Chooser choose,
                                       QWidget* parent)
    : QWidget(parent),
      read_(std::move(read)),
      write_(std::move(write)),
      choose_(std::move(choose)) {
    build(label);
}

InspectorColorWell::InspectorColorWell(std::function<QColor()> read,
                                       std::function<void(const QColor&)> write, QWidget* parent)
    : QWidget(parent), read_(std::move(read)), write_(std::move(write)), choose_(&askDialog) {
    build(QString());
}

// Runs after the callbacks are stored, because the closing refresh() already calls the reader.
void InspectorColorWell::build(const QString& label) {
    QHBoxLayout* row = nullptr;
    if (label.isEmpty()) {
        row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
    } else {
        row = InspectorPickerRow::labelledRow(label, this);
    }
    swatch_ = new QToolButton(this);
    swatch_->setAccessibleName(label.isEmpty() ? QStringLiteral("Colour") : label);
    swatch_->setToolTip(label);
    swatch_->setAutoRaise(true);
    swatch_->setIconSize(QSize(44, 20));
    connect(swatch_, &QToolButton::clicked, this, [this] { choose(); });
    row->addWidget(swatch_);
    row->addStretch();
    refresh();
}

std::optional<QColor> InspectorColorWell::askDialog(const QColor& initial, QWidget* parent) {
    const QColor color =
        QColorDialog::getColor(initial, parent, QString(), QColorDialog::ShowAlphaChannel);
    // The dialog reports a cancel as an invalid colour.
    return color.isValid() ? std::optional(color) : std::nullopt;
}

void InspectorColorWell::refresh() {
    const QColor color = read_();
    // shown_ starts out invalid, so a reader that first returns an invalid colour would match it;
    // the icon test makes sure a swatch is drawn even then.
    if (color == shown_ && !swatch_->icon().isNull()) {
        return;
    }
    shown_ = color;
    swatch_->setIcon(QIcon(swatchPixmap(color, swatch_->iconSize())));
}

void InspectorColorWell::choose() {
    if (!choose_) {
        return;
    }
    if (const std::optional<QColor> chosen = choose_(read_(), this)) {
        pick(*chosen);
    }
}

void InspectorColorWell::pick(const QColor& color) {
    if (!color.isValid()) {
        return;
    }
    write_(color);
    refresh();
}

}  // namespace quillorbit
