/*
 * Composes one video frame in a fixed order: backdrop with shadow, screen image, cursor, camera,
 * then text. renderFrame() first works out the zoomed screen area and the layout mode, blurs the
 * screen when it moves fast enough, and then draws the chosen layout. Geometry comes from static
 * helpers without state, while the backdrop and the blur buffers are kept in members and reused by
 * later frames, so one renderer must not draw two frames at once.
 */
#include "processing/VideoRenderer.h"

#include "platform/base/Numeric.h"
#include "processing/CanvasSpace.h"
#include "processing/LayerPainter.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace quillorbit {

namespace {

// Copies `src` into `dst` row by row (both 32 bits per pixel, the same size).
void copyPixels(const QImage& src, QImage& dst) {
    // Taking the smaller width and height keeps the copy inside both images. Rows are copied one
    // at a time because their strides may differ.
    const int rows = std::min(src.height(), dst.height());
    const size_t bytes =
        static_cast<size_t>(std::min(src.width(), dst.width())) * sizeof(std::uint32_t);
    for (int y = 0; y < rows; ++y) {
        std::memcpy(dst.scanLine(y), src.constScanLine(y), bytes);
    }
}

}  // namespace

VideoRenderer::VideoRenderer() : VideoRenderer(CursorDrawing()) {}

VideoRenderer::VideoRenderer(CursorDrawing cursors) : cursors_(std::move(cursors)) {}

// Sizes in the style are meant for a shorter side of 1080: 3840 by 2160 gives 2, and 320 by 180
// would give 0.17 but is held at 0.25.
double VideoRenderer::canvasScale(Size output) {
    return std::max(std::min(output.width, output.height) / 1080.0, 0.25);
}

// The part of the zoomed source that lies on the canvas; whatever the zoom pushes outside is cut
// off before the layout is computed.
Rect VideoRenderer::screenExtent(Size source, const AffineTransform& zoom, Size output) {
    return zoom.apply(Rect{0, 0, source.width, source.height})
        .intersected(Rect{0, 0, output.width, output.height});
}

VideoRenderer::ScreenPlacement VideoRenderer::screenPlacement(const Rect& e, Size out,
                                                              const StylePreset& config, double s) {
    const double W = out.width;
    const double H = out.height;
    // With a 1920 by 1080 canvas and extent, s = 1 and padding plus margin of 60, the free area is
    // 1800 by 960. The scale k is the smaller of 0.9375 and 0.889, so the screen is placed at
    // about (106.7, 60) with a size of 1706.7 by 960.
    const double inset = std::max(s * (config.padding + config.margin), 0.0);
    const double aw = std::max(W - 2 * inset, 1.0);
    const double ah = std::max(H - 2 * inset, 1.0);
    ScreenPlacement result;
    // The lower bounds on width and height prevent a division by zero when the zoomed source lies
    // off the canvas.
    result.k = std::min(aw / std::max(e.width(), 1.0), e.height() <= 1 ? ah : ah / e.height());
    const double k = result.k;
    result.placed = {(W - k * e.width()) / 2, (H - k * e.height()) / 2, k * e.width(),
                     k * e.height()};
    // Subtracting k times the extent's corner moves that corner exactly onto the corner of the
    // placed rectangle.
    result.fit = {k, 0, 0, k, result.placed.x() - k * e.minX(), result.placed.y() - k * e.minY()};
    // This second scale fits the whole canvas instead of the extent. When the extent fills the
    // canvas, k2 equals k and cursorMap equals fit.
    const double k2 = std::min(aw / std::max(W, 1.0), H <= 1 ? ah : ah / H);
    const double dx = (W - k2 * W) / 2;
    const double dy = (H - k2 * H) / 2;
    result.cursorMap = {k2, 0, 0, k2, dx, dy};
    result.recording = {dx, dy, k2 * W, k2 * H};
    return result;
}

std::optional<ShadowSpec> VideoRenderer::screenShadow(const Rect& placed, const StylePreset& config,
                                                      double s) {
    // Written as a negation so that a NaN opacity also means no shadow.
    if (!(config.shadowOpacity > 0)) {
        return std::nullopt;
    }
    ShadowSpec spec;
    spec.rect = placed;
    spec.shape = ShadowSpec::Shape::roundedRect;
    spec.cornerRadius = config.cornerRadius * s;
    spec.blur = config.shadowRadius * s;
    // The spread follows the scaled blur: a shadow radius of 20 at s = 2 gives a blur of 40 and a
    // spread of 80.
    spec.spread = 2 * spec.blur;
    spec.color = config.shadowColor;
    spec.alpha = std::min(static_cast<double>(config.shadowOpacity), 1.0);
    spec.offset = {config.shadowOffsetX * s, config.shadowOffsetY * s};
    return spec;
}

const QImage& VideoRenderer::backdrop(Size output, const StylePreset& config,
                                      const std::optional<ShadowSpec>& shadow) {
    // This call must come before the key is made, because the key takes the build count to tell
    // whether the background has changed. The returned reference points at a member that a later
    // call may rebuild.
    const QImage& background = background_.render(output, config);
    const BackdropKey key{background_.buildCount(), shadow};
    if (backdropKey_ && *backdropKey_ == key) {
        return backdrop_;
    }
    backdrop_ = background;
    if (shadow) {
        // Assigning a QImage shares its pixels, so the copy is detached to keep the shadow out of
        // the background renderer's own image.
        backdrop_.detach();
        const ShadowLayer::Built built = ShadowLayer::build(*shadow);
        if (!built.image.isNull()) {
            QPainter painter(&backdrop_);
            const Rect area{built.origin.x, built.origin.y,
                            static_cast<double>(built.image.width()),
                            static_cast<double>(built.image.height())};
            painter.drawImage(CanvasSpace::toDevice(area, backdrop_.height()).topLeft(),
                              built.image);
        }
    }
    // The key is stored once the image is complete, so a build that throws does not leave the new
    // key on an unfinished backdrop.
    backdropKey_ = key;
    ++backdropBuilds_;
    return backdrop_;
}

std::optional<QImage> VideoRenderer::renderFrame(const FrameInputs& inputs,
                                                 const StylePreset& config, Size outputSize) {
    // A size of 0 becomes 1 pixel and 20000 becomes 16384. An image that cannot be allocated is
    // null and gives an empty result.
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
    // Both accepted formats use 32 bits per pixel, which copyPixels() relies on. Any other target
    // is replaced by a converted image, so the caller's format can change.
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
    // Without a camera frame the mode is forced to screenOnly, so the branches that dereference
    // webcamFrame are reached only when it has a value.
    const CameraLayoutMode mode =
        hasWebcam ? inputs.cameraLayoutMode : CameraLayoutMode::screenOnly;

    // The screen image: the source through the zoom, or its motion-blurred copy.
    const QImage* screen = &source;
    AffineTransform screenToCanvas = zoom;
    if (mode != CameraLayoutMode::cameraOnly && config.motionBlurEnabled) {
        const MotionBlurFilter::Config blurConfig{std::max(config.motionBlurStrength, 0.0f), 0.5f};
        const auto blur = MotionBlurFilter::blurFor(inputs.motionBlurVelocity, blurConfig);
        // The same threshold as in MotionBlurFilter::apply(), tested early so that the zoomed copy
        // is not drawn for a blur that would be skipped.
        if (blur && blur->radius >= 0.5) {
            if (zoomed_.size() != target.size()) {
                zoomed_ = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
            }
            // The buffer still holds an earlier frame or fresh memory, and the zoomed source may
            // not cover all of it.
            zoomed_.fill(Qt::transparent);
            {
                // The inner block ends the painter before the blur reads zoomed_.
                QPainter painter(&zoomed_);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.setTransform(CanvasSpace::imageToDevice(zoom, source.height(), H));
                painter.drawImage(QPointF(0, 0), source);
            }
            screen =
                &motionBlurFilter_.apply(zoomed_, blurred_, inputs.motionBlurVelocity, blurConfig);
            // The zoom is already in the pixels of the blurred image, so applying it again below
            // would zoom twice.
            screenToCanvas = AffineTransform::identity();
        }
    }

    const CursorDrawing::State cursorState{inputs.cursorScale, inputs.cursorAlpha,
                                           inputs.isClicking, inputs.clickAnimationProgress};
    const bool drawCursor = inputs.cursorVisible && inputs.cursorPosition.has_value();

    switch (mode) {
        case CameraLayoutMode::cameraOnly: {
            // The copy overwrites pixels instead of blending, so it has to come before anything is
            // painted on the target.
            copyPixels(backdrop(out, config, std::nullopt), target);
            QPainter painter(&target);
            webcam_.drawCameraOnly(painter, out, *inputs.webcamFrame, config, s);
            break;
        }
        case CameraLayoutMode::sideBySide: {
            const WebcamLayout::SideBySide panels = WebcamLayout::sideBySideRects(out, config, s);
            const WebcamLayout::ImageFitLayout fit =
                WebcamLayout::fitImageLayout(extent, panels.screen);
            copyPixels(backdrop(out, config, screenShadow(panels.screen, config, s)), target);
            QPainter painter(&target);
            // The transforms apply from left to right: first source to canvas, then canvas to
            // panel. The corner radius is at least 10 style units here.
            LayerPainter::drawClipped(
                painter, H, *screen,
                CanvasSpace::imageToDevice(screenToCanvas.concatenated(fit.transform),
                                           screen->height(), H),
                panels.screen, std::max(config.cornerRadius, 10.0) * s, fit.covered);
            if (drawCursor) {
                // The cursor goes through the zoom and then the panel fit, so it stays on the same
                // spot of the recording as the screen image.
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
            const std::optional<ShadowSpec> shadow =
                config.shadowEnabled ? screenShadow(placement.placed, config, s) : std::nullopt;
            copyPixels(backdrop(out, config, shadow), target);
            QPainter painter(&target);
            LayerPainter::drawClipped(
                painter, H, *screen,
                CanvasSpace::imageToDevice(screenToCanvas.concatenated(placement.fit),
                                           screen->height(), H),
                placement.placed, s * config.cornerRadius);
            if (drawCursor) {
                const Point p = placement.cursorMap.apply(zoom.apply(*inputs.cursorPosition));
                cursors_.draw(painter, H, p, s, cursorState, config.useHighResCursors);
            }
            // The bubble is drawn after the cursor and therefore covers it where they overlap.
            if (mode == CameraLayoutMode::defaultOverlay) {
                webcam_.drawBubble(painter, out, *inputs.webcamFrame, config, placement.recording,
                                   s, inputs.zoomScale);
            }
            break;
        }
    }
    // The painters above end with their case blocks, so the text code gets the target with no
    // painter active on it.
    drawTextLayers(inputs, config, s, target);
}

void VideoRenderer::drawTextLayers(const FrameInputs& inputs, const StylePreset& config, double s,
                                   QImage& target) {
    // The order decides what covers what: key badges lie lowest, then overlays, the caption and
    // title cards, with the watermark on top.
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
