/*
 * Composes one output frame in layers, from the bottom up: the backdrop, the screen, the cursor,
 * the webcam and the text layers. renderFrame derives the canvas scale, the screen's placement and
 * an optional motion blur, copies the backdrop except where the screen will cover it opaquely,
 * then hands the screen to drawScreen. drawScreen tries the direct one-pass draw first and falls
 * back to blurring in scratch images or to LayerPainter::drawClipped. The backdrop, the clip
 * coverage and the scratch images live in members between calls, so their contents must be rebuilt
 * or overwritten whenever their key or size changes.
 */
#include "processing/render/VideoRenderer.h"

#include "platform/base/Numeric.h"
#include "platform/imaging/ImageFilters.h"
#include "processing/render/CanvasSpace.h"
#include "processing/render/LayerPainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillorbit {

namespace {

// Copies `src` into `dst` row by row (both 32 bits per pixel, the same size).
void copyPixels(const QImage& src, QImage& dst) {
    const int rows = std::min(src.height(), dst.height());
    // The smaller width and height bound the copy for both images. Rows are copied one at a time
    // because the two strides may differ.
    const size_t bytes =
        static_cast<size_t>(std::min(src.width(), dst.width())) * sizeof(std::uint32_t);
    for (int y = 0; y < rows; ++y) {
        std::memcpy(dst.scanLine(y), src.constScanLine(y), bytes);
    }
}

// Copies `src` into `dst` like copyPixels, except the pixels inside `hole`, which the caller
// paints over opaquely.
void copyPixelsAround(const QImage& src, QImage& dst, const QRect& hole) {
    // Cutting the hole to the area both images share keeps the offsets below within each row, so
    // neither memcpy can get a negative length.
    const QRect kept = hole.intersected(
        QRect(0, 0, std::min(src.width(), dst.width()), std::min(src.height(), dst.height())));
    if (kept.isEmpty()) {
        copyPixels(src, dst);
        return;
    }
    const int rows = std::min(src.height(), dst.height());
    const int width = std::min(src.width(), dst.width());
    for (int y = 0; y < rows; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(dst.scanLine(y));
        // QRect's bottom and right are inclusive, hence the > here and the + 1 below. With a width
        // of 1920 and a hole from 100 to 1819, a row copies pixels 0 to 99 and then 1820 to 1919.
        if (y < kept.top() || y > kept.bottom()) {
            std::memcpy(to, from, static_cast<size_t>(width) * sizeof(std::uint32_t));
            continue;
        }
        std::memcpy(to, from, static_cast<size_t>(kept.left()) * sizeof(std::uint32_t));
        const int right = kept.right() + 1;
        std::memcpy(to + right, from + right,
                    static_cast<size_t>(width - right) * sizeof(std::uint32_t));
    }
}

// A `size` image of `format` (32 bits per pixel) over the top-left corner of `storage`, which
// grows (never shrinks) to hold it, so the frames of a zoom reuse one buffer. Null when the
// storage cannot be allocated.
QImage scratchView(QImage& storage, QSize size,
                   QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    if (storage.width() < size.width() || storage.height() < size.height()) {
        // Each dimension grows on its own: a storage of 800 × 600 asked for 1000 × 400 becomes
        // 1000 × 600. Growing replaces the buffer, so a view taken from the same storage earlier
        // must no longer be used.
        storage = QImage(size.expandedTo(storage.size()), QImage::Format_ARGB32_Premultiplied);
        if (storage.isNull()) {
            return {};
        }
    }
    // The view owns no pixels and keeps the storage's stride, so it must not outlive the storage.
    // Its pixels still hold whatever the last use left there; a caller has to clear or overwrite
    // them.
    return QImage(storage.bits(), size.width(), size.height(), storage.bytesPerLine(), format);
}

// From this scale of source pixels to device pixels on, the motion blur runs over the source
// pixels before they are scaled into place: there are at most about 1.6 of them per device
// pixel, and the scaled draw then puts them straight onto the frame. Below it (a large source
// shrunk onto the frame) the blur runs over the fitted pixels.
constexpr double kSourceBlurMinScale = 0.8;

}  // namespace

VideoRenderer::VideoRenderer() : VideoRenderer(CursorDrawing()) {}

VideoRenderer::VideoRenderer(CursorDrawing cursors) : cursors_(std::move(cursors)) {}

// The shorter side counts, so 1920 × 1080 and 1080 × 1920 both give 1 and 3840 × 2160 gives 2. At
// 320 × 180 the quotient is about 0.17 and the lower limit of 0.25 applies.
double VideoRenderer::canvasScale(Size output) {
    return std::max(std::min(output.width, output.height) / 1080.0, 0.25);
}

Rect VideoRenderer::screenExtent(Size source, const AffineTransform& zoom, Size output) {
    return zoom.apply(Rect{0, 0, source.width, source.height})
        .intersected(Rect{0, 0, output.width, output.height});
}

// Fits the extent into the canvas less the inset on each side, keeping its proportions. On 1920 ×
// 1080 with padding + margin = 60 the inset is 60, leaving 1800 × 960; the height limits k to 960
// / 1080 ≈ 0.889, and P is about 1706.7 × 960 at (106.7, 60).
VideoRenderer::ScreenPlacement VideoRenderer::screenPlacement(const Rect& e, Size out,
                                                              const StylePreset& config, double s) {
    const double W = out.width;
    const double H = out.height;
    const double inset = std::max(s * (config.padding + config.margin), 0.0);
    // An inset larger than half the canvas would make the available size negative; at least one
    // pixel keeps the scales below positive.
    const double aw = std::max(W - 2 * inset, 1.0);
    const double ah = std::max(H - 2 * inset, 1.0);
    ScreenPlacement result;
    // Extents of less than a pixel count as one pixel, which avoids a division by zero when the
    // zoom moves the source off the canvas.
    result.k = std::min(aw / std::max(e.width(), 1.0), e.height() <= 1 ? ah : ah / e.height());
    const double k = result.k;
    result.placed = {(W - k * e.width()) / 2, (H - k * e.height()) / 2, k * e.width(),
                     k * e.height()};
    // The translation takes the extent's lower-left corner onto that of P, since k × minX +
    // (placed.x − k × minX) = placed.x.
    result.fit = {k, 0, 0, k, result.placed.x() - k * e.minX(), result.placed.y() - k * e.minY()};
    // The same fit for the whole canvas instead of the extent. It depends only on the canvas and
    // the style, so R stays put while a zoom changes the extent; both maps agree when the extent
    // is the full canvas.
    const double k2 = std::min(aw / std::max(W, 1.0), H <= 1 ? ah : ah / H);
    const double dx = (W - k2 * W) / 2;
    const double dy = (H - k2 * H) / 2;
    result.cursorMap = {k2, 0, 0, k2, dx, dy};
    result.recording = {dx, dy, k2 * W, k2 * H};
    return result;
}

std::optional<DropShadow> VideoRenderer::screenShadow(const Rect& placed, const StylePreset& config,
                                                      double s) {
    // Written as a negated comparison so that a NaN opacity gives no shadow either.
    if (!(config.shadowOpacity > 0)) {
        return std::nullopt;
    }
    DropShadow shadow;
    shadow.rect = placed;
    shadow.shape = DropShadow::Shape::roundedRect;
    shadow.cornerRadius = config.cornerRadius * s;
    shadow.blur = config.shadowRadius * s;
    shadow.spread = 2 * shadow.blur;
    shadow.color = config.shadowColor;
    shadow.alpha = std::min(static_cast<double>(config.shadowOpacity), 1.0);
    shadow.offset = {config.shadowOffsetX * s, config.shadowOffsetY * s};
    return shadow;
}

// Returns the cached background with the shadow painted in, rebuilding it when the background's
// build count or any field of the shadow differs from the key. The reference points at a member
// that the next call may replace, so it should be copied from at once.
const QImage& VideoRenderer::backdrop(Size output, const StylePreset& config,
                                      const std::optional<DropShadow>& shadow) {
    const QImage& background = background_.render(output, config);
    const BackdropKey key{background_.buildCount(), shadow};
    if (backdropKey_ && *backdropKey_ == key) {
        return backdrop_;
    }
    if (!shadow) {
        // Assigning a QImage shares its pixels, so a backdrop without a shadow costs no copy. The
        // next branch checks isDetached because such a shared image is no buffer of its own to
        // reuse.
        backdrop_ = background;
    } else if (backdrop_.size() == background.size() && backdrop_.format() == background.format() &&
               backdrop_.isDetached()) {
        copyPixels(background, backdrop_);  // into the pages of the last backdrop
    } else {
        // A deep copy is needed because the shadow is painted into backdrop_, and the cached
        // background must stay without it.
        backdrop_ = background.copy();
    }
    if (shadow) {
        const ShadowLayer::Built built = ShadowLayer::build(*shadow, &shadowScratch_);
        if (!built.image.isNull()) {
            QPainter painter(&backdrop_);
            // The whole rectangle is converted because flipping y needs its height: on a canvas
            // 1080 high, an image 200 high with its origin at y = 100 starts at device row 780.
            const Rect area{built.origin.x, built.origin.y,
                            static_cast<double>(built.image.width()),
                            static_cast<double>(built.image.height())};
            painter.drawImage(CanvasSpace::toDevice(area, backdrop_.height()).topLeft(),
                              built.image);
        }
    }
    backdropKey_ = key;
    ++backdropBuilds_;
    return backdrop_;
}

std::optional<QImage> VideoRenderer::renderFrame(const FrameInputs& inputs,
                                                 const StylePreset& config, Size outputSize) {
    // Rounding first and then limiting keeps both sides within 1 to 16384, so a zero or negative
    // size still gives a one-pixel image.
    const int w = std::clamp(saturatingRound<int>(outputSize.width), 1, 16384);
    const int h = std::clamp(saturatingRound<int>(outputSize.height), 1, 16384);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    renderFrame(inputs, config, image);
    return image;
}

void VideoRenderer::renderFrame(const FrameInputs& inputs, const StylePreset& config,
                                QImage& target) {
    if (target.isNull()) {
        return;
    }
    // Both accepted formats use 32 bits per pixel, which the row copies rely on. A Format_RGB32
    // target is kept, but drawScaled declines it and the screen then goes through LayerPainter.
    if (target.format() != QImage::Format_ARGB32_Premultiplied &&
        target.format() != QImage::Format_RGB32) {
        target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const Size out{static_cast<double>(target.width()), static_cast<double>(target.height())};
    const double H = out.height;
    const double s = canvasScale(out);
    const QImage& source = inputs.sourceFrame;
    const AffineTransform& zoom = inputs.zoomTransform;
    const Rect extent = screenExtent(
        {static_cast<double>(source.width()), static_cast<double>(source.height())}, zoom, out);
    const bool hasWebcam = inputs.webcamFrame.has_value();
    // Without a webcam picture the mode becomes screenOnly, so the cases that dereference
    // webcamFrame run only when it is set.
    const CameraLayoutMode mode =
        hasWebcam ? inputs.cameraLayoutMode : CameraLayoutMode::screenOnly;

    // The screen's motion blur, in output pixels before the screen is fitted into place.
    std::optional<MotionBlurFilter::Blur> blur;
    if (mode != CameraLayoutMode::cameraOnly && config.motionBlurEnabled) {
        const MotionBlurFilter::Config blurConfig{std::max(config.motionBlurStrength, 0.0f), 0.5f};
        blur = MotionBlurFilter::blurFor(inputs.motionBlurVelocity, blurConfig);
        // A blur radius below half a pixel is dropped, and so is NaN, for which the comparison is
        // false. The screen then takes the shorter path without blur.
        if (blur && !(blur->radius >= 0.5)) {
            blur.reset();
        }
    }

    const CursorDrawing::State cursorState{inputs.cursorScale, inputs.cursorAlpha,
                                           inputs.isClicking, inputs.clickAnimationProgress};
    const bool drawCursor = inputs.cursorVisible && inputs.cursorPosition.has_value();

    switch (mode) {
        case CameraLayoutMode::cameraOnly: {
            copyPixels(backdrop(out, config, std::nullopt), target);
            QPainter painter(&target);
            webcam_.drawCameraOnly(painter, out, *inputs.webcamFrame, config, s);
            break;
        }
        case CameraLayoutMode::sideBySide: {
            const WebcamLayout::SideBySide panels = WebcamLayout::sideBySideRects(out, config, s);
            const WebcamLayout::ImageFitLayout fit =
                WebcamLayout::fitImageLayout(extent, panels.screen);
            // The corners are at least 10 units before scaling: a cornerRadius of 4 at s = 2 gives
            // 20 pixels, not 8.
            const double radius = std::max(config.cornerRadius, 10.0) * s;
            // The hole must be computed from the same transforms, blur, clip and radius that
            // drawScreen gets below. If they differed, pixels of the target's previous content
            // could show where the backdrop was left out.
            copyPixelsAround(
                backdrop(out, config, screenShadow(panels.screen, config, s)), target,
                opaqueScreenInterior(source, inputs.sourceIsOpaque, zoom, fit.transform, blur, H,
                                     panels.screen, radius, fit.covered));
            QPainter painter(&target);
            drawScreen(painter, source, inputs.sourceIsOpaque, zoom, fit.transform, blur,
                       panels.screen, radius, fit.covered);
            if (drawCursor) {
                // The cursor takes the same two steps as the screen picture, zoom and then fit, so
                // it stays on the spot it points at.
                const Point p = fit.transform.apply(zoom.apply(*inputs.cursorPosition));
                cursors_.draw(painter, H, p, s, cursorState, config.useHighResCursors);
            }
            webcam_.drawSideBySideCamera(painter, out, *inputs.webcamFrame, config, panels.camera,
                                         s);
            break;
        }
        case CameraLayoutMode::defaultOverlay:
        case CameraLayoutMode::screenOnly: {
            const ScreenPlacement placement = screenPlacement(extent, out, config, s);
            const std::optional<DropShadow> shadow =
                config.shadowEnabled ? screenShadow(placement.placed, config, s) : std::nullopt;
            copyPixelsAround(
                backdrop(out, config, shadow), target,
                opaqueScreenInterior(source, inputs.sourceIsOpaque, zoom, placement.fit, blur, H,
                                     placement.placed, s * config.cornerRadius, std::nullopt));
            QPainter painter(&target);
            drawScreen(painter, source, inputs.sourceIsOpaque, zoom, placement.fit, blur,
                       placement.placed, s * config.cornerRadius, std::nullopt);
            if (drawCursor) {
                // Here the cursor goes through the map of the whole canvas rather than the fit of
                // the extent.
                const Point p = placement.cursorMap.apply(zoom.apply(*inputs.cursorPosition));
                cursors_.draw(painter, H, p, s, cursorState, config.useHighResCursors);
            }
            if (mode == CameraLayoutMode::defaultOverlay) {
                // The bubble is placed against R, which does not depend on the zoom's extent, and
                // is drawn after the cursor, so it covers the cursor where they overlap.
                webcam_.drawBubble(painter, out, *inputs.webcamFrame, config, placement.recording,
                                   s, inputs.zoomScale);
            }
            break;
        }
    }
    // Each case's painter ends with its block, so none is active on the target when the text
    // layers, which take the image itself, draw into it.
    drawTextLayers(inputs, config, s, target);
}

QRect VideoRenderer::opaqueScreenInterior(const QImage& source, bool opaque,
                                          const AffineTransform& zoom, const AffineTransform& fit,
                                          const std::optional<MotionBlurFilter::Blur>& blur,
                                          double canvasHeight, const Rect& clip, double radius,
                                          const std::optional<Rect>& within) {
    const double H = canvasHeight;
    opaque = opaque || source.format() == QImage::Format_RGB32;
    // An empty result makes copyPixelsAround copy the entire backdrop, the right answer whenever
    // the source may let it show through.
    if (!opaque || source.isNull() || !(clip.width() > 0 && clip.height() > 0)) {
        return {};
    }
    // The screen covers the clip where the transformed source covers it; away from the clip's
    // rounded corners by their radius, away from the antialiased edges by a pixel and away
    // from the edges by the blur's reach, whose taps may read the transparent outside.
    const QRectF sourceArea = CanvasSpace::imageToDevice(zoom.concatenated(fit), source.height(), H)
                                  .mapRect(QRectF(source.rect()));
    QRectF shown = CanvasSpace::toDevice(clip, H).intersected(sourceArea);
    if (within) {
        shown = shown.intersected(CanvasSpace::toDevice(*within, H));
    }
    const QRectF clipArea = CanvasSpace::toDevice(clip, H);
    const double r = LayerPainter::effectiveRadius(clip, radius);
    // With a blur radius of 12 and a fit scale of 0.5 the margin is 1 + 6 + 1 = 8 pixels; without
    // a blur it is 1.
    const double margin = 1 + (blur ? std::ceil(blur->radius * std::abs(fit.a)) + 1 : 0);
    const double left = shown.left() + margin;
    const double right = shown.right() - margin;
    // Only the top and bottom move in by the corner radius. That leaves out the rows that hold
    // rounded corners, so the left and right sides need just the margin.
    const double top = std::max(shown.top(), clipArea.top() + r) + margin;
    const double bottom = std::min(shown.bottom(), clipArea.bottom() - r) - margin;
    if (!(right - left >= 1 && bottom - top >= 1)) {
        return {};
    }
    // Rounds inwards to whole pixels, with − 1 because the second point is inclusive: 10.2 to 99.7
    // gives pixels 11 to 98. A span just over one pixel may round to an empty rectangle, which the
    // copy treats as no hole.
    return QRect(
        QPoint(static_cast<int>(std::ceil(left)), static_cast<int>(std::ceil(top))),
        QPoint(static_cast<int>(std::floor(right)) - 1, static_cast<int>(std::floor(bottom)) - 1));
}

void VideoRenderer::drawScreen(QPainter& painter, const QImage& source, bool opaque,
                               const AffineTransform& zoom, const AffineTransform& fit,
                               const std::optional<MotionBlurFilter::Blur>& blur, const Rect& clip,
                               double radius, const std::optional<Rect>& within) {
    const double H = painter.device()->height();
    const QTransform toDevice =
        CanvasSpace::imageToDevice(zoom.concatenated(fit), source.height(), H);
    if (!blur) {
        if (!drawScaled(painter, source, opaque, toDevice, nullptr, clip, radius, within)) {
            LayerPainter::drawClipped(painter, H, source, toDevice, clip, radius, within);
        }
        return;
    }
    // The fit is a uniform scale by |a|: a streak of the blur's radius before the fit is
    // radius × |a| long after it.
    const double fittedRadius = blur->radius * std::abs(fit.a);
    const double deviceScale = toDevice.m11();
    // Blurring the source needs a transform without rotation or shear and with exactly equal
    // scales, so that one radius and angle hold in both spaces. The formats are limited because
    // drawBlurredSource addresses pixels as 32-bit values.
    if (toDevice.type() <= QTransform::TxScale && deviceScale >= kSourceBlurMinScale &&
        toDevice.m22() == deviceScale &&
        (source.format() == QImage::Format_ARGB32_Premultiplied ||
         source.format() == QImage::Format_RGB32)) {
        // Dividing by the device scale turns the radius into source pixels: 6 fitted pixels at a
        // scale of 1.5 are 4 source pixels. A false answer means nothing was drawn, and the blur
        // over fitted pixels below takes over.
        if (drawBlurredSource(painter, source, opaque, toDevice, fit, fittedRadius / deviceScale,
                              blur->angle, clip, radius, within)) {
            return;
        }
    }
    const int reach = static_cast<int>(std::ceil(fittedRadius)) + 1;
    // The blur needs the pixels the clip shows and those within its reach, but none beyond the
    // fitted canvas: the zoomed screen ends there and the blur repeats its edge pixels.
    const Rect shown = within ? clip.intersected(*within) : clip;
    const QRectF frame = CanvasSpace::toDevice(
        fit.apply(Rect{0, 0, static_cast<double>(painter.device()->width()), H}), H);
    // Selects the pixels whose centres lie inside the frame. A left edge of 10.3 keeps pixel 10,
    // whose centre is 10.5, while 10.6 starts at pixel 11.
    const QRect centresInFrame(QPoint(static_cast<int>(std::ceil(frame.left() - 0.5)),
                                      static_cast<int>(std::ceil(frame.top() - 0.5))),
                               QPoint(static_cast<int>(std::floor(frame.right() - 0.5)),
                                      static_cast<int>(std::floor(frame.bottom() - 0.5))));
    const QRect area =
        CanvasSpace::toDevice(shown, H)
            .toAlignedRect()
            .adjusted(-reach, -reach, reach, reach)
            .intersected(centresInFrame)
            .intersected(QRect(0, 0, painter.device()->width(), painter.device()->height()));
    if (area.isEmpty()) {
        return;
    }
    // Two separate storages are needed, as the blur reads one image while it writes the other.
    QImage fitted = scratchView(fitted_, area.size());
    QImage blurred = scratchView(blurred_, area.size());
    // Without scratch memory the screen is drawn sharp rather than left out.
    if (fitted.isNull() || blurred.isNull()) {
        LayerPainter::drawClipped(painter, H, source, toDevice, clip, radius, within);
        return;
    }
    // Shifts device coordinates so that the area's top-left pixel becomes pixel (0, 0) of the
    // scratch image.
    const QTransform sourceToArea = toDevice * QTransform::fromTranslate(-area.x(), -area.y());
    // Where the source covers every pixel it replaces the old content; elsewhere the uncovered
    // pixels start transparent.
    const bool covers = sourceToArea.mapRect(QRectF(source.rect())).contains(QRectF(fitted.rect()));
    if (!covers) {
        fitted.fill(Qt::transparent);
    }
    {
        // The inner block ends this painter before the blur reads the fitted pixels.
        QPainter fitter(&fitted);
        if (covers) {
            fitter.setCompositionMode(QPainter::CompositionMode_Source);
        }
        fitter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        fitter.setTransform(sourceToArea);
        fitter.drawImage(QPointF(0, 0), source);
    }
    ImageFilters::motionBlur(fitted, blurred, fittedRadius, blur->angle);
    LayerPainter::drawClipped(painter, H, blurred, QTransform::fromTranslate(area.x(), area.y()),
                              clip, radius, within);
}

// True means the screen is dealt with, including the cases where nothing of it is visible; false
// sends drawScreen on to its other path.
bool VideoRenderer::drawBlurredSource(QPainter& painter, const QImage& source, bool opaque,
                                      const QTransform& toDevice, const AffineTransform& fit,
                                      double sourceRadius, double angle, const Rect& clip,
                                      double radius, const std::optional<Rect>& within) {
    const double H = painter.device()->height();
    const double W = painter.device()->width();
    bool invertible = false;
    const QTransform toSource = toDevice.inverted(&invertible);
    if (!invertible) {
        return true;
    }
    // The source pixels on the fitted canvas (the zoomed screen ends at the canvas's edges,
    // where the blur repeats the edge pixels) and, of them, those the clip shows and those
    // within the blur's reach of them, with a pixel more for the scaled draw's filter.
    const QRectF frame = CanvasSpace::toDevice(fit.apply(Rect{0, 0, W, H}), H);
    const QRect onCanvas = toSource.mapRect(frame).toAlignedRect().intersected(source.rect());
    const Rect shown = within ? clip.intersected(*within) : clip;
    const QRectF shownOnDevice = CanvasSpace::toDevice(shown, H).intersected(QRectF(0, 0, W, H));
    if (shownOnDevice.isEmpty()) {
        return true;
    }
    // Where a zoomed-out screen ends inside the canvas within the blur's reach of what is
    // shown, its edges streak into the transparent outside: the fitted pixels carry that.
    const double deviceReach = std::ceil(sourceRadius * toDevice.m11()) + 1;
    // The slack absorbs rounding, so a source that ends exactly at the canvas edge still counts as
    // covering it.
    constexpr double kSlack = 1e-3;
    if (!toDevice.mapRect(QRectF(source.rect()))
             .adjusted(-kSlack, -kSlack, kSlack, kSlack)
             .contains(frame.intersected(
                 shownOnDevice.adjusted(-deviceReach, -deviceReach, deviceReach, deviceReach)))) {
        return false;
    }
    const int reach = static_cast<int>(std::ceil(sourceRadius)) + 2;
    // Limiting the crop to the pixels on the canvas also makes the blur repeat the edge pixels
    // there, instead of reading source pixels that the zoom has moved outside.
    const QRect crop = toSource.mapRect(shownOnDevice)
                           .toAlignedRect()
                           .adjusted(-reach, -reach, reach, reach)
                           .intersected(onCanvas);
    if (crop.isEmpty()) {
        return true;
    }
    // A view into the source without a copy: it starts at the crop's first pixel and keeps the
    // source's stride, so it is valid only while the source is.
    const QImage pixels(
        source.constScanLine(crop.y()) + static_cast<qsizetype>(crop.x()) * sizeof(std::uint32_t),
        crop.width(), crop.height(), source.bytesPerLine(), source.format());
    // The crop's offset applies before the scale: a crop at (100, 50) under a scale of 1.5 and a
    // translation of (20, 0) lands at (170, 75).
    const QTransform cropToDevice = QTransform::fromTranslate(crop.x(), crop.y()) * toDevice;
    if (sourceRadius >= 0.5) {
        blurKernel_.configure(sourceRadius, angle, crop.width());
        if (drawScaled(painter, pixels, opaque, cropToDevice, &blurKernel_, clip, radius, within)) {
            return true;
        }
    }
    // Reached when the radius is under half a source pixel or drawScaled declined, as it does for
    // each `within` cut. Keeping the source's format lets a Format_RGB32 source stay opaque.
    QImage blurred = scratchView(blurred_, crop.size(), source.format());
    if (blurred.isNull()) {
        LayerPainter::drawClipped(painter, H, source, toDevice, clip, radius, within);
        return true;
    }
    ImageFilters::motionBlur(pixels, blurred, sourceRadius, angle);
    LayerPainter::drawClipped(painter, H, blurred, cropToDevice, clip, radius, within);
    return true;
}

bool VideoRenderer::drawScaled(QPainter& painter, const QImage& image, bool opaque,
                               const QTransform& toDevice, MotionBlurKernel* blur, const Rect& clip,
                               double radius, const std::optional<Rect>& within) {
    auto* target = dynamic_cast<QImage*>(painter.device());
    const double scale = toDevice.m11();
    // These conditions must all be checked before anything is painted, because callers answer
    // false by drawing the image again another way.
    if (within || !target || target->format() != QImage::Format_ARGB32_Premultiplied ||
        (image.format() != QImage::Format_ARGB32_Premultiplied &&
         image.format() != QImage::Format_RGB32) ||
        image.width() < 2 || image.height() < 1 || toDevice.type() > QTransform::TxScale ||
        !(scale > 0) || toDevice.m22() != scale || !(clip.width() > 0 && clip.height() > 0)) {
        return false;
    }
    const double H = target->height();
    const QRectF device = CanvasSpace::toDevice(clip, H);
    const double r = LayerPainter::effectiveRadius(clip, radius);
    const QRect bounds = device.toAlignedRect().intersected(target->rect());
    // A clip wholly outside the target is finished work, so the answer is true and the caller
    // draws nothing more.
    if (bounds.isEmpty()) {
        return true;
    }
    // The clip's coverage stays the same over a whole zoom; the image's own edges, where they
    // cut the clip, are added as it is drawn.
    const CoverageKey key{device, r, bounds};
    if (!coverageKey_ || !(*coverageKey_ == key)) {
        // The key is cleared first, so a failed build cannot leave the old key paired with a
        // replaced mask.
        coverageKey_.reset();
        coverage_ = ScaledImageDraw::Coverage::roundedRect(device, r, bounds);
        if (coverage_.mask.isNull()) {
            return false;
        }
        coverageKey_ = key;
    }
    // Writes into the image itself without going through the painter, so a clip, opacity or
    // transform set on the painter has no effect on this path.
    scaledDraw_.draw(image, scale, QPointF(toDevice.dx(), toDevice.dy()), blur, coverage_,
                     opaque || image.format() == QImage::Format_RGB32, *target);
    return true;
}

// The order decides what covers what: badges lie lowest, then overlays, the caption and the title
// cards, with the watermark on top. Within each list, later entries are drawn over earlier ones.
void VideoRenderer::drawTextLayers(const FrameInputs& inputs, const StylePreset& config, double s,
                                   QImage& target) {
    for (const KeyPressEvent& event : inputs.activeShortcuts) {
        text_.drawBadge(target, event, config, s);
    }
    for (const OverlayElement& overlay : inputs.activeOverlays) {
        text_.drawOverlay(target, overlay, s);
    }
    if (inputs.subtitleText && !inputs.subtitleText->isEmpty()) {
        text_.drawCaption(target, *inputs.subtitleText, config, s);
    }
    for (const TitleCardSegment& card : inputs.activeTitleCards) {
        text_.drawTitleCard(target, card, s);
    }
    text_.drawWatermark(target, config, s);
}

}  // namespace quillorbit
