/*
 * Works out where the webcam picture goes and paints it as a bubble, a full camera frame or a side
 * panel. The static functions turn style values into sizes and rectangles in the y-up canvas. Each
 * draw method runs prepare() first, which renders the cropped picture into prepared_, and then
 * paints shadow, picture and any border in that order, so later layers lie on top. All three share
 * prepared_, so it holds the result of the latest call, and its key decides whether it can be
 * reused. CanvasSpace does the flip to top-down device rows.
 */
#include "processing/render/WebcamLayout.h"

#include "platform/imaging/ImageFilters.h"
#include "processing/render/CanvasSpace.h"
#include "processing/render/LayerPainter.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// The alpha is replaced after sanitizing, so the style's own border alpha has no effect on the
// stroke.
QColor borderColor(const StylePreset& config) {
    CodableColor c = config.webcamBorderColor.sanitized();
    c.a = 0.72;
    return c.toQColor();
}

}  // namespace

Size WebcamLayout::resolvedWebcamSize(const StylePreset& config, double s, double zoomScale) {
    const double f = zoomScale > 1.01 ? std::clamp(config.webcamZoomScale, 0.8, 1.5) : 1.0;
    // A circle takes its diameter from webcamSize alone; webcamWidth and webcamHeight are ignored.
    if (config.webcamShape == WebcamShape::circle) {
        const double d = f * config.webcamSize * s;
        return {d, d};
    }
    // Width and height fall back to webcamSize separately: width 320, height 0 and size 180 give
    // 320 × 180 before scaling.
    const double w = config.webcamWidth > 0 ? config.webcamWidth : config.webcamSize;
    const double h = config.webcamHeight > 0 ? config.webcamHeight : config.webcamSize;
    return {std::max(f * w * s, 1.0), std::max(f * h * s, 1.0)};
}

Rect WebcamLayout::webcamCropRect(const Rect& e, Size t, WebcamShape shape) {
    if (shape == WebcamShape::circle) {
        const double side = std::max(std::min(e.width(), e.height()), 1.0);
        return {e.midX() - side / 2, e.midY() - side / 2, side, side};
    }
    const double a = std::max(t.width, 1.0) / std::max(t.height, 1.0);
    // A height of 1 or less counts as 1, which keeps an empty picture from causing a division by
    // zero.
    const double pictureAspect =
        e.height() <= 1 ? std::max(e.width(), 1.0) : std::max(e.width(), 1.0) / e.height();
    // The target is narrower than the picture, so the full height is kept and the sides are cut.
    // For a 1920 × 1080 picture and a square target, a is 1 and the crop is 1080 wide, starting at
    // x = 420.
    if (a < pictureAspect) {
        return {e.midX() - a * e.height() / 2, e.minY(), a * e.height(), e.height()};
    }
    // Here the full width is kept and top and bottom are cut: a 400 × 200 target takes 1920 × 960
    // from the same picture, starting at y = 60.
    return {e.minX(), e.midY() - e.width() / a / 2, e.width(), e.width() / a};
}

Point WebcamLayout::bubbleOrigin(const StylePreset& config, Size bubble, const Rect& r, double s) {
    const double g = 20 * s;
    const double bw = bubble.width;
    const double bh = bubble.height;
    Point p;
    // With y pointing up, the bottom corners are measured from minY, and the top ones from maxY
    // less the bubble's height.
    switch (config.webcamPosition) {
        case WebcamPosition::bottomRight:
            p = {r.maxX() - bw - g, r.minY() + g};
            break;
        case WebcamPosition::bottomLeft:
            p = {r.minX() + g, r.minY() + g};
            break;
        case WebcamPosition::topRight:
            p = {r.maxX() - bw - g, r.maxY() - bh - g};
            break;
        case WebcamPosition::topLeft:
            p = {r.minX() + g, r.maxY() - bh - g};
            break;
    }
    // The limits apply after the user's offset. A bubble 200 wide over a recording from 0 to 1000
    // can have its left edge from -150 to 950, so 50 stays inside at either end.
    p.x = std::min(std::max(p.x + config.webcamOffsetX * s, r.minX() - 0.75 * bw),
                   r.maxX() - 0.25 * bw);
    p.y = std::min(std::max(p.y + config.webcamOffsetY * s, r.minY() - 0.75 * bh),
                   r.maxY() - 0.25 * bh);
    return p;
}

WebcamLayout::SideBySide WebcamLayout::sideBySideRects(Size out, const StylePreset& config,
                                                       double s) {
    // The lower limit of the gap is in output pixels, while the margin's limit of 36 is scaled by
    // s.
    const double gap = std::max(28 * s, 18.0);
    const double g = std::max(config.padding * 0.45, 36.0) * s;
    const double cw = std::max(out.width - 2 * g - gap, 1.0);
    const double ph = std::max(out.height - 2 * g, 1.0);
    const Rect screen{g, g, 0.64 * cw, ph};
    // The camera takes what the screen leaves, so both outer margins match. For 1920 × 1080, s = 1
    // and padding 100, g is 45 and cw is 1802: the screen is 1153.28 wide, and the camera runs
    // from 1226.28 to 1875.
    return {screen, Rect{screen.maxX() + gap, g, cw - 0.64 * cw, ph}};
}

Rect WebcamLayout::cameraOnlyRect(Size out, const StylePreset& config, double s) {
    // The padding counts only above 80: padding 100 gives a margin of 55, padding 40 gives 44,
    // both times s.
    const double m = s * std::max(config.padding * 0.55, 44.0);
    return {m, m, std::max(out.width - 2 * m, 1.0), std::max(out.height - 2 * m, 1.0)};
}

WebcamLayout::ImageFitLayout WebcamLayout::fitImageLayout(const Rect& e, const Rect& d) {
    // The smaller ratio wins, so the whole image fits and the spare room is split evenly. 1920 ×
    // 1080 into 960 × 960 gives k = 0.5 and a 960 × 540 rectangle starting 210 above the lower
    // edge.
    const double k = std::min(d.width() / std::max(e.width(), 1.0),
                              e.height() <= 1 ? d.height() : d.height() / e.height());
    const Rect cover{d.midX() - k * e.width() / 2, d.midY() - k * e.height() / 2, k * e.width(),
                     k * e.height()};
    // The translation subtracts the scaled extent origin, so an extent that doesn't start at (0,
    // 0) still lands on the covered rectangle.
    return {AffineTransform{k, 0, 0, k, cover.x() - k * e.minX(), cover.y() - k * e.minY()}, cover};
}

DropShadow WebcamLayout::panelShadow(const Rect& panel, const StylePreset& config, double s) {
    DropShadow shadow;
    shadow.rect = panel;
    shadow.shape = DropShadow::Shape::roundedRect;
    shadow.cornerRadius = config.cornerRadius * s;
    shadow.blur = config.webcamShadowRadius * s;
    shadow.spread = 2 * shadow.blur;
    shadow.color = CodableColor{0, 0, 0, 1};
    shadow.alpha = std::min(static_cast<double>(config.webcamShadowOpacity), 1.0);
    shadow.offset = {0, 16 * s};
    return shadow;
}

void WebcamLayout::prepare(const QImage& webcam, Size target, WebcamShape shape,
                           const StylePreset& config) {
    // Without a mask the prepared picture keeps square corners; the panel layouts round them when
    // drawing.
    prepare(webcam, target, shape, config, std::nullopt);
}

void WebcamLayout::prepare(const QImage& webcam, Size target, WebcamShape shape,
                           const StylePreset& config, const std::optional<BubbleMask>& mask) {
    // Rounding up gives a fractional target room for its last partial pixel, and the minimum of 1
    // keeps the image valid.
    const QSize size(std::max(1, static_cast<int>(std::ceil(target.width))),
                     std::max(1, static_cast<int>(std::ceil(target.height))));
    // Everything that affects the pixels has to be in this key. A new style value used below but
    // left out here would leave an outdated picture on screen. The mask belongs to it because it
    // is multiplied into prepared_ itself.
    PreparedKey key{webcam.isNull() ? 0 : webcam.cacheKey(),
                    target,
                    shape,
                    config.webcamMirror,
                    config.webcamEnhanceEnabled,
                    config.webcamBrightness,
                    config.webcamContrast,
                    config.webcamSaturation,
                    mask};
    if (preparedKey_ && *preparedKey_ == key && prepared_.size() == size) {
        return;
    }
    // The key is dropped before the pixels change, so a render that stops halfway can't be taken
    // for a finished one.
    preparedKey_.reset();
    if (prepared_.size() != size) {
        prepared_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // The image is reused between frames, and a fractional target doesn't cover its edge pixels
    // fully, so old content would show through.
    prepared_.fill(Qt::transparent);
    // A missing picture is cached as a transparent image, and the draw methods carry on as usual.
    if (webcam.isNull()) {
        preparedKey_ = key;
        return;
    }
    const Rect extent{0, 0, static_cast<double>(webcam.width()),
                      static_cast<double>(webcam.height())};
    const Rect crop = webcamCropRect(extent, target, shape);
    const QRectF source = CanvasSpace::toDevice(crop, webcam.height());
    // The picture sits at the bottom of the image, where the y-up origin is: a target height of
    // 99.5 in 100 rows starts at 0.5 from the top.
    const QRectF destination(0, size.height() - target.height, target.width, target.height);
    {
        // The inner scope ends the painter before the filters below work on the same image.
        QPainter painter(&prepared_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (config.webcamMirror) {
            // Together these two steps map x to target.width - x, which mirrors within the target
            // and not within the rounded-up image.
            painter.translate(target.width, 0);
            painter.scale(-1, 1);
        }
        painter.drawImage(destination, webcam, source);
    }
    if (config.webcamEnhanceEnabled) {
        ImageFilters::colorControls(prepared_,
                                    std::clamp<double>(config.webcamBrightness, -0.2, 0.2),
                                    std::clamp<double>(config.webcamContrast, 0.75, 1.35),
                                    std::clamp<double>(config.webcamSaturation, 0.5, 1.6));
    }
    if (mask) {
        // The mask comes after the colour change, so the filter works on the full picture. Both
        // images round their size up the same way and match pixel for pixel.
        ImageFilters::blendWithAlphaMask(prepared_, bubbleMask(target, *mask));
    }
    preparedKey_ = key;
}

// The returned reference points to mask_, which the next call with another size or shape
// overwrites.
const QImage& WebcamLayout::bubbleMask(Size bubble, const BubbleMask& mask) {
    const QSize size(std::max(1, static_cast<int>(std::ceil(bubble.width))),
                     std::max(1, static_cast<int>(std::ceil(bubble.height))));
    const MaskKey key{bubble, mask};
    if (maskKey_ && *maskKey_ == key && mask_.size() == size) {
        return mask_;
    }
    if (mask_.size() != size) {
        mask_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    const double bw = bubble.width;
    const double bh = bubble.height;
    const double ph = size.height();
    if (mask.shape == WebcamShape::circle) {
        // The two radii are one pixel apart, such as 99 and 100 for a bubble 200 wide.
        ImageFilters::radialMask(mask_, CanvasSpace::toDevice({bw / 2, bh / 2}, ph), bw / 2 - 1,
                                 bw / 2);
    } else {
        // An image of the same size may still hold a mask of another shape or radius.
        mask_.fill(Qt::transparent);
        ImageFilters::fillRoundedRect(mask_, CanvasSpace::toDevice(Rect{0, 0, bw, bh}, ph),
                                      mask.cornerRadius, Qt::white);
    }
    maskKey_ = key;
    return mask_;
}

void WebcamLayout::drawBubble(QPainter& painter, Size output, const QImage& webcam,
                              const StylePreset& config, const Rect& recording, double s,
                              double zoomScale) {
    const Size size = resolvedWebcamSize(config, s, zoomScale);
    const double bw = size.width;
    const double bh = size.height;
    std::optional<BubbleMask> mask;
    if (config.webcamShape != WebcamShape::square) {
        // The radius is fixed at 0 for a circle, so changing webcamCornerRadius doesn't force a
        // new picture.
        mask = BubbleMask{config.webcamShape, config.webcamShape == WebcamShape::circle
                                                  ? 0.0
                                                  : config.webcamCornerRadius * s};
    }
    prepare(webcam, size, config.webcamShape, config, mask);
    // This is the rounded-up pixel height of the image, which the flip needs, and not the bubble's
    // own height bh.
    const double ph = prepared_.height();
    const Point origin = bubbleOrigin(config, size, recording, s);
    const Rect placed{origin.x, origin.y, bw, bh};
    const double H = output.height;
    if (config.webcamShadowEnabled && config.webcamShadowOpacity > 0) {
        DropShadow shadow;
        shadow.rect = placed;
        shadow.shape = config.webcamShape == WebcamShape::circle ? DropShadow::Shape::circle
                       : config.webcamShape == WebcamShape::roundedRect
                           ? DropShadow::Shape::roundedRect
                           : DropShadow::Shape::rectangle;
        shadow.cornerRadius = config.webcamCornerRadius * s;
        shadow.blur = std::max(config.webcamShadowRadius * s, 1.0);
        shadow.spread = 2.5 * shadow.blur;
        shadow.color = CodableColor{0, 0, 0, 1};
        shadow.alpha = std::min(static_cast<double>(config.webcamShadowOpacity), 0.8);
        bubbleShadow_.draw(painter, H, shadow);
    }
    const QTransform toDevice =
        CanvasSpace::imageToDevice(AffineTransform::translation(origin.x, origin.y), ph, H);
    // The corner radius is 0 because the mask has already shaped the alpha of prepared_.
    LayerPainter::drawClipped(painter, H, prepared_, toDevice, placed, 0);
    if (config.webcamBorderEnabled && config.webcamBorderWidth > 0) {
        const double lw = std::max(config.webcamBorderWidth * s, 1.0);
        const Rect path{origin.x, origin.y, std::max(bw - lw, 1.0), std::max(bh - lw, 1.0)};
        if (config.webcamShape == WebcamShape::circle) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(borderColor(config), lw));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(CanvasSpace::toDevice(path, H));
            painter.restore();
        } else {
            // The radius can't exceed half the shorter side, where the corner arcs would meet: a
            // 196 × 116 path allows at most 58.
            const double radius =
                config.webcamShape == WebcamShape::roundedRect
                    ? std::max(0.0, std::min(std::min(path.width(), path.height()) / 2,
                                             config.webcamCornerRadius * s))
                    : 0.0;
            LayerPainter::strokeRounded(painter, H, path, radius, borderColor(config), lw);
        }
    }
}

void WebcamLayout::drawCameraOnly(QPainter& painter, Size output, const QImage& webcam,
                                  const StylePreset& config, double s) {
    const Rect rect = cameraOnlyRect(output, config, s);
    // The shape is passed for its crop, which follows the target's aspect; no mask is made, and
    // drawClipped() below rounds the corners.
    prepare(webcam, rect.size, WebcamShape::roundedRect, config);
    const double H = output.height;
    if (config.webcamShadowEnabled) {
        panelShadow_.draw(painter, H, panelShadow(rect, config, s));
    }
    const QTransform toDevice = CanvasSpace::imageToDevice(
        AffineTransform::translation(rect.x(), rect.y()), prepared_.height(), H);
    LayerPainter::drawClipped(painter, H, prepared_, toDevice, rect,
                              s * std::max(config.webcamCornerRadius, 22.0));
}

void WebcamLayout::drawSideBySideCamera(QPainter& painter, Size output, const QImage& webcam,
                                        const StylePreset& config, const Rect& panel, double s) {
    prepare(webcam, panel.size, WebcamShape::roundedRect, config);
    const double H = output.height;
    const double radius = std::max(config.webcamCornerRadius, 20.0) * s;
    if (config.webcamShadowEnabled) {
        panelShadow_.draw(painter, H, panelShadow(panel, config, s));
    }
    const QTransform toDevice = CanvasSpace::imageToDevice(
        AffineTransform::translation(panel.x(), panel.y()), prepared_.height(), H);
    LayerPainter::drawClipped(painter, H, prepared_, toDevice, panel, radius);
    if (config.webcamBorderEnabled) {
        const double lw = std::max(config.webcamBorderWidth * s, 1.0);
        // The path is moved in by half the line width, so a stroke centred on it ends at the
        // panel's edge: a width of 4 on a panel 600 wide gives a path 596 wide, starting 2 in.
        const Rect inset{panel.x() + lw / 2, panel.y() + lw / 2, panel.width() - lw,
                         panel.height() - lw};
        LayerPainter::strokeRounded(painter, H, inset, radius, borderColor(config), lw);
    }
}

}  // namespace quillorbit
