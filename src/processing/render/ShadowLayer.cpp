/*
 * Builds a blurred, tinted shadow image and paints it on a canvas, rebuilding only when the
 * shadow's values change. Building draws a white mask in a y-up frame local to the image, blurs
 * it, and then replaces the white with the shadow's colour. Drawing looks the shadow up in two
 * cached entries and builds on a miss. The offset enters only the origin, so it moves the image
 * without changing its pixels.
 */
#include "processing/render/ShadowLayer.h"

#include "platform/base/Numeric.h"
#include "platform/imaging/ImageFilters.h"
#include "processing/render/CanvasSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillorbit {

namespace {

// `kept` when it is of that size and nobody else holds it (taken out of `kept`, so drawing into
// it copies nothing), else a new image.
QImage imageOfSize(QImage* kept, int w, int h) {
    // A shared image would be copied on the first write, so it is reused only when this is its
    // sole holder.
    if (kept != nullptr && kept->width() == w && kept->height() == h && kept->isDetached()) {
        return std::move(*kept);
    }
    return QImage(w, h, QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

ShadowLayer::Built ShadowLayer::build(const DropShadow& shadow, Scratch* scratch) {
    const Rect& r = shadow.rect;
    // The negated comparisons also turn away NaN sizes and alphas.
    if (!(r.width() > 0 && r.height() > 0) || !(shadow.alpha > 0)) {
        return {};
    }
    // The area, snapped outward to whole pixels.
    const double x0 = std::floor(r.minX() - shadow.spread);
    // With minY 10.4 and spread 5, y0 is 5 and the shape starts at 5.4 in the image, so its
    // fraction of a pixel is kept.
    const double y0 = std::floor(r.minY() - shadow.spread);
    const double x1 = std::ceil(r.maxX() + shadow.spread);
    const double y1 = std::ceil(r.maxY() + shadow.spread);
    const int w = std::clamp(saturatingCast<int>(x1 - x0), 1, 32768);
    const int h = std::clamp(saturatingCast<int>(y1 - y0), 1, 32768);
    QImage mask = imageOfSize(scratch != nullptr ? &scratch->image : nullptr, w, h);
    // A reused image still holds the last shadow, and a new one holds undefined pixels.
    mask.fill(Qt::transparent);
    // The shape in the image's own y-up frame with its origin at (x0, y0).
    const Rect local{r.minX() - x0, r.minY() - y0, r.width(), r.height()};
    switch (shadow.shape) {
        case DropShadow::Shape::circle: {
            const double radius = std::min(local.width(), local.height()) / 2;
            QImage disc(w, h, QImage::Format_ARGB32_Premultiplied);
            ImageFilters::radialMask(disc, CanvasSpace::toDevice({local.midX(), local.midY()}, h),
                                     radius - 1, radius);
            mask = disc;
            break;
        }
        case DropShadow::Shape::roundedRect:
            ImageFilters::fillRoundedRect(mask, CanvasSpace::toDevice(local, h),
                                          shadow.cornerRadius, Qt::white);
            break;
        case DropShadow::Shape::rectangle:
            ImageFilters::fillRoundedRect(mask, CanvasSpace::toDevice(local, h), 0, Qt::white);
            break;
    }
    // The image ends at the spread, so blur reaching further is cut off.
    ImageFilters::gaussianBlur(mask, shadow.blur);
    CodableColor c = shadow.color.sanitized();
    c.a = std::clamp(shadow.alpha, 0.0, 1.0);
    // The colour as an image of the format holds it.
    QImage color(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Filling a one-pixel image yields the colour word already premultiplied, in the mask's own
    // layout.
    color.fill(c.toQColor());
    ImageFilters::tintByAlpha(mask, *reinterpret_cast<const std::uint32_t*>(color.constBits()));
    if (scratch != nullptr) {
        // The scratch and the result now share pixels, so the next build can reuse them only after
        // the caller drops the result.
        scratch->image = mask;
    }
    return {mask, Point{x0 + shadow.offset.x, y0 + shadow.offset.y}};
}

void ShadowLayer::draw(QPainter& painter, double canvasHeight, const DropShadow& shadow) {
    if (!latest_ || !(latest_->shadow == shadow)) {
        if (previous_ && previous_->shadow == shadow) {
            // Swapping keeps both entries, so alternating between two shadows builds nothing.
            std::swap(latest_, previous_);
        } else {
            // The older entry is dropped here. An invisible shadow is cached too, as a null image,
            // and counts as a build.
            previous_ = std::move(latest_);
            latest_ = Entry{shadow, build(shadow)};
            ++builds_;
        }
    }
    const Built& built = latest_->built;
    if (built.image.isNull()) {
        return;
    }
    const Rect area{built.origin.x, built.origin.y, static_cast<double>(built.image.width()),
                    static_cast<double>(built.image.height())};
    const QRectF device = CanvasSpace::toDevice(area, canvasHeight);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The origin is the lower-left corner in y-up space, while drawImage wants the upper-left one,
    // which the converted rectangle supplies.
    painter.drawImage(device.topLeft(), built.image);
    painter.restore();
}

}  // namespace quillorbit
