#pragma once

#include "model/Geometry.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <optional>

namespace quillorbit {

// Drawing steps shared by the frame's layers. Rectangles are in the y-up output canvas of
// height `canvasHeight`; they are converted to device coordinates here through CanvasSpace.
class LayerPainter {
  public:
    // The corner radius actually used for `rect`: min(radius, width / 2, height / 2), at
    // least 0.
    static double effectiveRadius(const Rect& rect, double radius);

    // Draws `image` through `imageToDevice` (see CanvasSpace::imageToDevice), cut to `clip`
    // with rounded corners of `radius` (antialiased); a radius ≤ 0 cuts to the plain
    // rectangle. `within`, when given, cuts the drawing further to that plain rectangle.
    // Bilinear sampling.
    static void drawClipped(QPainter& painter, double canvasHeight, const QImage& image,
                            const QTransform& imageToDevice, const Rect& clip, double radius,
                            const std::optional<Rect>& within = std::nullopt);

    // A rounded rectangle filled with `color` (the masked fill of every box).
    static void fillRounded(QPainter& painter, double canvasHeight, const Rect& rect, double radius,
                            const QColor& color);

    // The outline of a rounded rectangle (radius ≤ 0: plain) stroked with `color`, `width`.
    static void strokeRounded(QPainter& painter, double canvasHeight, const Rect& rect,
                              double radius, const QColor& color, double width);
};

}  // namespace quillorbit
