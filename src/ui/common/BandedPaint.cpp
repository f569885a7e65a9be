/*
 * Runs a paint callback once per horizontal band, with the clip narrowed to that band, so the
 * callback must draw the same thing each time.
 */
#include "ui/common/BandedPaint.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace quillorbit {

void BandedPaint::paint(QPainter& painter, const QRect& area, const std::function<void()>& paint,
                        int deviceRows) {
    const double scale = std::abs(painter.deviceTransform().m22());
    // Converts device rows to painter units: 8 rows at scale 2 give 4, at scale 3 they give 2, and
    // never less than 1.
    const int rows = std::max(1, int(deviceRows / std::max(scale, 1.0)));
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        painter.save();
        // QRect's bottom is inclusive, hence the + 1: a 10-unit area in bands of 8 ends with one
        // of 2.
        painter.setClipRect(
            QRect(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top)),
            Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

void BandedPaint::fillRect(QPainter& painter, const QRectF& rect, const QColor& color) {
    paint(painter, rect.toAlignedRect(), [&] { painter.fillRect(rect, color); });
}

}  // namespace quillorbit
