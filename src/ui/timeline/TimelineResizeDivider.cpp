/*
 * Draws a grip between two hairlines and turns a left-button drag into dragChanged signals, closed
 * by one dragEnded. The press position doubles as the sign that a button is down, and dragging_ is
 * set once the pointer has gone far enough.
 */
#include "ui/timeline/TimelineResizeDivider.h"

#include "ui/common/Style.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillorbit {

TimelineResizeDivider::TimelineResizeDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setToolTip(QStringLiteral("Drag to resize timeline"));
    setCursor(Qt::SizeVerCursor);
}

void TimelineResizeDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Style::color(NamedColor::windowBackground));
    QColor line = Style::color(NamedColor::secondary);
    line.setAlphaF(0.16F);
    const double mid = height() / 2.0;
    // The gap for the grip is 42 wide with 8 free on each side: at width 200 the lines run from 10
    // to 71 and from 129 to 190.
    const double gripLeft = width() / 2.0 - 21;
    painter.fillRect(QRectF(10, mid - 0.5, gripLeft - 8 - 10, 1), line);
    painter.fillRect(QRectF(gripLeft + 42 + 8, mid - 0.5, width() - 10 - (gripLeft + 50), 1), line);
    for (int i = 0; i < 2; ++i) {
        QColor grip = Style::color(NamedColor::secondary);
        grip.setAlphaF(i == 0 ? 0.55F : 0.38F);
        QPainterPath capsule;
        // Two bars 3 high with a gap of 3, from mid - 4.5 to mid + 4.5, so the pair is centred.
        capsule.addRoundedRect(QRectF(width() / 2.0 - 13, mid - 4.5 + i * 6, 26, 3), 1.5, 1.5);
        painter.fillPath(capsule, grip);
    }
}

void TimelineResizeDivider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Global, because the divider may itself move while the panel is resized, which would
        // distort a travel measured in local positions.
        pressAt_ = event->globalPosition();
        dragging_ = false;
    }
}

void TimelineResizeDivider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) {
        return;
    }
    const QPointF travel = event->globalPosition() - *pressAt_;
    // Distance counts in both directions, and only until the drag starts. A move of (6, 8) is 10
    // long, so it starts the drag and reports the whole 8, not the part past the threshold.
    if (!dragging_ && std::hypot(travel.x(), travel.y()) < kMinimumDistance) {
        return;
    }
    dragging_ = true;
    emit dragChanged(travel.y());
}

void TimelineResizeDivider::mouseReleaseEvent(QMouseEvent*) {
    pressAt_.reset();
    // A plain click has not set dragging_ and so ends without a signal.
    if (dragging_) {
        dragging_ = false;
        emit dragEnded();
    }
}

}  // namespace quillorbit
