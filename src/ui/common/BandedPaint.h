#pragma once

#include <QPainter>
#include <QRect>

#include <functional>

namespace quillorbit {

// Paints in horizontal bands a few pixel rows high, the painter clipped to each band in turn,
// so that no single fill is large.
//
// Qt's raster engine splits a fill of more than 95 spans (a span is a run of one row's pixels
// with one coverage) into parts for the threads of Qt's global pool, and the painting thread
// waits for them. A rounded block 30 rows high at a fractional position is about a hundred
// spans, so a view of dozens of blocks waited hundreds of times in one paint, and on a busy or
// small machine each wait costs more than the fill itself. Cut at whole device rows, the bands
// paint exactly the pixels one pass would.
class BandedPaint {
  public:
    // The height of a band in device rows: shapes of up to eleven spans a row (an outlined
    // rounded box has about six) stay under the engine's limit.
    static constexpr int kDeviceRows = 8;

    // Calls `paint` once for each band of `area` (in the painter's coordinates, which may only
    // be moved and scaled) `deviceRows` high, with the painter's clip narrowed to the band.
    static void paint(QPainter& painter, const QRect& area, const std::function<void()>& paint,
                      int deviceRows = kDeviceRows);
    // Fills `rect` with `color` in bands: a line down a row, the playhead say, is a few spans a
    // row.
    static void fillRect(QPainter& painter, const QRectF& rect, const QColor& color);
};

}  // namespace quillorbit
