/*
 * Hands each repaint to the stored callback, with a painter that lives just for that paint event
 * and stays out of mouse handling.
 */
#include "ui/timeline/PaintOverlay.h"

#include <QPainter>

namespace quillorbit {

PaintOverlay::PaintOverlay(std::function<void(QPainter&)> paint, QWidget* parent)
    : QWidget(parent), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PaintOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_(painter);
}

}  // namespace quillorbit
