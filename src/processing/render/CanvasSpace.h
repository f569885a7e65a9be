#pragma once

#include "model/Geometry.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace quillorbit {

// The one place where the y axis flips. The renderer thinks in the output canvas (pixels,
// origin at the bottom-left corner, y up) and in source space (the same convention); QImage
// and QPainter work top-down (origin at the top-left corner, y down). A canvas of height H
// maps (x, y) to the device point (x, H − y).
class CanvasSpace {
  public:
    static QPointF toDevice(Point p, double canvasHeight) { return {p.x, canvasHeight - p.y}; }
    static QRectF toDevice(const Rect& r, double canvasHeight) {
        return {r.minX(), canvasHeight - r.maxY(), r.width() < 0 ? -r.width() : r.width(),
                r.height() < 0 ? -r.height() : r.height()};
    }
    // A device rectangle of a canvas of height H back in canvas coordinates.
    static Rect fromDevice(const QRectF& r, double canvasHeight) {
        return {r.x(), canvasHeight - r.y() - r.height(), r.width(), r.height()};
    }
    // The device transform that draws a top-down image of height `imageHeight`, placed in a
    // y-up space by `t`, onto a top-down canvas of height `canvasHeight`:
    // flip(canvas) ∘ t ∘ flip(image).
    static QTransform imageToDevice(const AffineTransform& t, double imageHeight,
                                    double canvasHeight) {
        const AffineTransform flipImage{1, 0, 0, -1, 0, imageHeight};
        const AffineTransform flipCanvas{1, 0, 0, -1, 0, canvasHeight};
        return flipImage.concatenated(t).concatenated(flipCanvas).toQt();
    }
};

}  // namespace quillorbit
