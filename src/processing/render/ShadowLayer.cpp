#include "processing/render/ShadowLayer.h"

#include "platform/base/Numeric.h"
#include "platform/imaging/ImageFilters.h"
#include "processing/render/CanvasSpace.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

ShadowLayer::Built ShadowLayer::build(const ShadowSpec& spec) {
    const Rect& r = spec.rect;
    if (!(r.width() > 0 && r.height() > 0) || !(spec.alpha > 0)) {
        return {};
    }
    // The area, snapped outward to whole pixels.
    const double x0 = std::floor(r.minX() - spec.spread);
    const double y0 = std::floor(r.minY() - spec.spread);
    const double x1 = std::ceil(r.maxX() + spec.spread);
    const double y1 = std::ceil(r.maxY() + spec.spread);
    const int w = std::clamp(saturatingCast<int>(x1 - x0), 1, 32768);
    const int h = std::clamp(saturatingCast<int>(y1 - y0), 1, 32768);
    QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    // The shape in the image's own y-up frame with its origin at (x0, y0).
    const Rect local{r.minX() - x0, r.minY() - y0, r.width(), r.height()};
    switch (spec.shape) {
        case ShadowSpec::Shape::circle: {
            const double radius = std::min(local.width(), local.height()) / 2;
            QImage disc(w, h, QImage::Format_ARGB32_Premultiplied);
            ImageFilters::radialMask(disc, CanvasSpace::toDevice({local.midX(), local.midY()}, h),
                                     radius - 1, radius);
            mask = disc;
            break;
        }
        case ShadowSpec::Shape::roundedRect:
            ImageFilters::fillRoundedRect(mask, CanvasSpace::toDevice(local, h), spec.cornerRadius,
                                          Qt::white);
            break;
        case ShadowSpec::Shape::rectangle:
            ImageFilters::fillRoundedRect(mask, CanvasSpace::toDevice(local, h), 0, Qt::white);
            break;
    }
    ImageFilters::gaussianBlur(mask, spec.blur);
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    CodableColor c = spec.color.sanitized();
    c.a = std::clamp(spec.alpha, 0.0, 1.0);
    shadow.fill(c.toQColor());
    ImageFilters::blendWithAlphaMask(shadow, mask);
    return {shadow, Point{x0 + spec.offset.x, y0 + spec.offset.y}};
}

void ShadowLayer::draw(QPainter& painter, double canvasHeight, const ShadowSpec& spec) {
    if (!latest_ || !(latest_->spec == spec)) {
        if (previous_ && previous_->spec == spec) {
            std::swap(latest_, previous_);
        } else {
            previous_ = std::move(latest_);
            latest_ = Entry{spec, build(spec)};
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
    painter.drawImage(device.topLeft(), built.image);
    painter.restore();
}

}  // namespace quillorbit
