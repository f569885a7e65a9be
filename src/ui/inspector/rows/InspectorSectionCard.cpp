/*
 * Builds a titled card from its title alone, which picks the symbol and the tint, and paints the
 * tinted box behind the controls. The constructor leaves the box hidden; the first call of
 * content() shows it and hands out its column. The box draws itself into a cached picture and
 * copies only the exposed part on each paint.
 */
#include "ui/inspector/rows/InspectorSectionCard.h"

#include "ui/common/BandedPaint.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/InspectorSections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace quillorbit {

// The tinted box is painted once per size into a picture that every paint copies: filling a
// large antialiased shape on each paint costs more than the copy.
class InspectorSectionCard::Box : public QWidget {
  public:
    Box(QColor tint, QWidget* parent) : QWidget(parent), tint_(tint) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        // The tint never changes after construction, so size and pixel ratio alone decide whether
        // the picture is stale. Moving the window to a screen with another ratio also redraws it.
        if (picture_.size() != size() * ratio || picture_.devicePixelRatio() != ratio) {
            picture_ = QPixmap(size() * ratio);
            // Set before the painter opens, so that the drawing below works in widget coordinates
            // at any ratio.
            picture_.setDevicePixelRatio(ratio);
            // A new pixmap holds undefined pixels, and the corners outside the rounded shape are
            // never painted.
            picture_.fill(Qt::transparent);
            QPainter painter(&picture_);
            painter.setRenderHint(QPainter::Antialiasing);
            // The 1-wide pen is centred on the path, so half a unit of inset keeps it inside: at
            // width 200 the path runs from 0.5 to 199.5 and the outline covers 0 to 200.
            const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            QColor fill = tint_;
            fill.setAlphaF(0.09f);
            QColor outline = tint_;
            outline.setAlphaF(0.2f);
            painter.setPen(QPen(outline, 1));
            painter.setBrush(fill);
            // In bands: whole, a card's rounded box is a fill the raster engine would wait on.
            BandedPaint::paint(painter, rect(), [&] { painter.drawRoundedRect(r, 8, 8); });
        }
        QPainter painter(this);
        const QRect area = event->rect();
        // The target is in widget units, the source in picture pixels: at ratio 2, an area at (10,
        // 20) of 30 x 40 reads from (20, 40), 60 x 80.
        painter.drawPixmap(area, picture_,
                           QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    }

  private:
    QColor tint_;
    QPixmap picture_;
};

InspectorSectionCard::InspectorSectionCard(const QString& title, QWidget* parent)
    : QWidget(parent), title_(title) {
    setObjectName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const QColor tint = Style::color(InspectorSections::tint(title));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Symbols::pixmap(InspectorSections::icon(title), 14, tint));
    auto* label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    Style::apply(label, TextStyle::subheadlineSemibold);
    row->addWidget(icon);
    row->addWidget(label);
    row->addStretch();
    column->addLayout(row);

    box_ = new Box(tint, this);
    content_ = new QVBoxLayout(box_);
    content_->setContentsMargins(10, 10, 10, 10);
    content_->setSpacing(10);
    // A hidden widget takes no room in the layout, its spacing included, so an empty card is as
    // high as its title row.
    box_->hide();
    column->addWidget(box_);
}

QVBoxLayout* InspectorSectionCard::content() {
    box_->show();
    return content_;
}

}  // namespace quillorbit
