/*
 * Draws clipped images and filled or outlined boxes with QPainter, converting canvas rectangles to
 * device coordinates first. The three drawing methods limit the corner radius through one helper,
 * so a clip, a fill and an outline of the same rectangle and radius have matching corners. Each
 * wraps its painter changes in save and restore, leaving the caller's pen, brush, clip and
 * transform as they were.
 */
#include "processing/render/LayerPainter.h"

#include "platform/imaging/ScaledImageDraw.h"
#include "processing/render/CanvasSpace.h"

#include <algorithm>

namespace quillorbit {

double LayerPainter::effectiveRadius(const Rect& rect, double radius) {
    // A radius of 30 on a 100 × 20 rectangle becomes 10, which makes a pill shape; a negative
    // radius or side gives 0.
    return std::max(0.0, std::min({radius, rect.width() / 2, rect.height() / 2}));
}

void LayerPainter::drawClipped(QPainter& painter, double canvasHeight, const QImage& image,
                               const QTransform& imageToDevice, const Rect& clip, double radius,
                               const std::optional<Rect>& within) {
    // Written as a negated test so that NaN sizes are rejected along with zero and negative ones.
    if (!(clip.width() > 0 && clip.height() > 0) || image.isNull()) {
        return;
    }
    const QRectF device = CanvasSpace::toDevice(clip, canvasHeight);
    const double r = effectiveRadius(clip, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    ScaledImageDraw::clipToRoundedRect(painter, device, r);
    if (within) {
        painter.setClipRect(CanvasSpace::toDevice(*within, canvasHeight), Qt::IntersectClip);
    }
    // Set only after the clips, which are given in the coordinates current at that moment; under
    // the image's transform they would be scaled and moved with it.
    painter.setTransform(imageToDevice);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

void LayerPainter::fillRounded(QPainter& painter, double canvasHeight, const Rect& rect,
                               double radius, const QColor& color) {
    if (!(rect.width() > 0 && rect.height() > 0)) {
        return;
    }
    const QRectF device = CanvasSpace::toDevice(rect, canvasHeight);
    const double r = effectiveRadius(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Without this the caller's pen would outline the box and make it larger than the rectangle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (r > 0) {
        painter.drawRoundedRect(device, r, r);
    } else {
        painter.drawRect(device);
    }
    painter.restore();
}

void LayerPainter::strokeRounded(QPainter& painter, double canvasHeight, const Rect& rect,
                                 double radius, const QColor& color, double width) {
    const QRectF device = CanvasSpace::toDevice(rect, canvasHeight);
    const double r = effectiveRadius(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The pen is centred on the edge, so a width of 4 reaches 2 outwards and 2 inwards.
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    if (r > 0) {
        painter.drawRoundedRect(device, r, r);
    } else {
        painter.drawRect(device);
    }
    painter.restore();
}

}  // namespace quillorbit
