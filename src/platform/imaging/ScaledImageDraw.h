#pragma once

#include "platform/imaging/MotionBlurKernel.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace quillorbit {

// Draws an image scaled by one factor along both axes and moved, with bilinear sampling, into
// a target through a coverage mask, in one pass over the target's rows: the rows of the image
// are blurred (when asked), scaled across and then between rows as each target row needs them,
// so no scaled or blurred copy of the whole image is made. Keeps its scratch rows between
// draws; not thread-safe.
class ScaledImageDraw {
  public:
    // The columns of one mask row with some coverage (begin…end − 1) and, inside them, those
    // with full coverage (fullBegin…fullEnd − 1, empty when fullBegin == fullEnd).
    struct Span {
        int begin = 0;
        int fullBegin = 0;
        int fullEnd = 0;
        int end = 0;
    };

    // Where a draw may paint and how much: the alpha of `mask` at (x, y) is the coverage of the
    // target pixel origin + (x, y). The covered columns of a row must be one run, and its fully
    // covered ones one run inside it (convex shapes).
    struct Coverage {
        QPoint origin;
        QImage mask;
        std::vector<Span> rows;

        // The coverage of `mask` (Format_ARGB32_Premultiplied) placed at `origin`.
        static Coverage of(QImage mask, QPoint origin);
        // The pixels of `area` inside `rect` with corners of `radius` (≤ 0: square), as Qt's
        // antialiased clip to that shape covers them. A null mask when the image cannot be
        // allocated.
        static Coverage roundedRect(const QRectF& rect, double radius, const QRect& area);
    };

    // Cuts the painter's drawing to `rect` with corners of `radius` (≤ 0: square), the shape
    // Coverage::roundedRect measures; antialiased when the painter is.
    static void clipToRoundedRect(QPainter& painter, const QRectF& rect, double radius);

    // Draws `image` (Format_ARGB32_Premultiplied or Format_RGB32, at least 2 × 1 pixels)
    // mapped to the target by device = scale · p + offset (scale > 0), sampled bilinearly at
    // pixel centres with the image's edge pixels repeated beyond its edges. With `blur` (made
    // for the image's width), every image row is motion-blurred before it is sampled. Pixels
    // are composited source-over with their coverage into `target`
    // (Format_ARGB32_Premultiplied); with full coverage an opaque pixel replaces the target's,
    // which is then not read. `opaque` is the caller's promise that every pixel of the image
    // is: the fully covered pixels are then written without being looked at.
    void draw(const QImage& image, double scale, QPointF offset, MotionBlurKernel* blur,
              const Coverage& coverage, bool opaque, QImage& target);

  private:
    // The image row y scaled across the mask's columns, as four 16-bit components per pixel
    // (a·(128 − w) + b·w of the two neighbours a, b and the weight w of the column).
    const std::uint16_t* scaledRow(const QImage& image, int y, int keep, MotionBlurKernel* blur);

    // Per mask column: the left neighbour, and the weights (128 − w) four times, then w four
    // times.
    std::vector<std::int32_t> x0_;
    std::vector<std::uint16_t> weights_;
    std::vector<std::uint16_t> rows_[2];
    int rowKeys_[2] = {-1, -1};
    std::vector<std::uint32_t> blurred_;  // one blurred image row
    std::vector<std::uint32_t> line_;     // one target row before it is composited
};

}  // namespace quillorbit
