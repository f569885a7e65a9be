/*
 * Draws a segment sliding back and forth along a track to show work of unknown length. The timer
 * only asks for repaints; the position comes from the clock, so a late tick does not slow the
 * motion. Repaints run only while the bar is visible.
 */
#include "ui/common/BusyBar.h"

#include "ui/common/Style.h"

#include <QPainter>

#include <cmath>

namespace quillorbit {

BusyBar::BusyBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(33);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    clock_.start();
}

// Returns 0 at the left end and 1 at the right. After 1.5 sweeps the phase is 1.5, folded back to
// 0.5, which eases to 0.5: halfway on the return.
double BusyBar::position() const {
    const double phase = std::fmod(double(clock_.elapsed()) / kSweepMs, 2.0);
    const double there = phase <= 1 ? phase : 2 - phase;
    // Eased at both ends, so the segment slows down to turn.
    return (1 - std::cos(there * M_PI)) / 2;
}

void BusyBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    QColor trackColor = Style::color(NamedColor::secondary);
    trackColor.setAlphaF(0.22F);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);
    // Never shorter than the track is high, so the rounded ends always fit.
    const double length = std::max(track.width() * 0.3, track.height());
    const QRectF segment(track.left() + (track.width() - length) * position(), track.top(), length,
                         track.height());
    painter.setBrush(Style::color(NamedColor::accent));
    painter.drawRoundedRect(segment, radius, radius);
}

void BusyBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void BusyBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

}  // namespace quillorbit
