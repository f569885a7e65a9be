/*
 * Prepares the arrow and hand pictures at two resolutions and paints one of them, with a click
 * ring beneath it when due. draw() takes the scale and picture from the click state, has pulse()
 * and cursorRect() work out the geometry in y-up canvas coordinates, and converts to device
 * coordinates only when painting.
 */
#include "processing/render/CursorDrawing.h"

#include "processing/render/CanvasSpace.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// An opaque black 18 × 24 block with its hot spot at the corner: the last resort when a
// picture is empty.
CursorPicture orBlock(const CursorPicture& picture) {
    if (!picture.image.isNull()) {
        return picture;
    }
    QImage block(18, 24, QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::black);
    return {block, QPointF(0, 0)};
}

}  // namespace

CursorDrawing::CursorDrawing() : CursorDrawing(CursorImages::arrow(), CursorImages::hand()) {}

CursorDrawing::CursorDrawing(const CursorPicture& arrow, const CursorPicture& hand)
    : arrow_(makeImages(orBlock(arrow))), hand_(makeImages(orBlock(hand))) {}

CursorDrawing::Images CursorDrawing::makeImages(const CursorPicture& picture) {
    Images images;
    images.full = picture.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = images.full.width();
    const int h = images.full.height();
    // Halving rounds down, and a side of 1 would become 0 and give a null image, hence the floor
    // of 1.
    images.half = images.full.scaled(std::max(w / 2, 1), std::max(h / 2, 1), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    images.pixelSize = {static_cast<double>(w), static_cast<double>(h)};
    images.hotSpot = {picture.hotSpot.x(), picture.hotSpot.y()};
    return images;
}

double CursorDrawing::drawScale(double canvasScale, const State& state) {
    // The floor applies before the hand's factor, so a hand can still go below it: a product of
    // 0.1 becomes 0.25, then 0.18.
    const double c = std::max(canvasScale * state.cursorScale, 0.25);
    return usesHand(state) ? c * 0.72 : c;
}

bool CursorDrawing::usesHand(const State& state) {
    // A negative progress also selects the hand but fails showsPulse(), so the hand can appear
    // without a ring.
    return state.isClicking || state.clickAnimationProgress.has_value();
}

bool CursorDrawing::showsPulse(const State& state) {
    return state.isClicking || (state.clickAnimationProgress && *state.clickAnimationProgress >= 0);
}

Rect CursorDrawing::cursorRect(Point p, double c, const QImage& image, const Images& images) {
    const double w = image.width();
    const double h = image.height();
    // The ratio is measured, not taken as one half, because odd sides round: a picture 25 wide has
    // a half 12 wide, so fx is 0.48.
    const double fx = w / std::max(images.pixelSize.width, 1.0);
    const double fy = h / std::max(images.pixelSize.height, 1.0);
    const double hx = images.hotSpot.x * fx;
    const double hy = images.hotSpot.y * fy;
    // The hot spot is measured down from the top while y here runs up, hence h - hy. With p.y 100,
    // c 2, h 24 and hy 4 the rectangle spans 60 to 108, and the hot spot, 8 below the top, is at
    // 100.
    return {p.x - c * hx, p.y - c * (h - hy), c * w, c * h};
}

CursorDrawing::Pulse CursorDrawing::pulse(Point p, double progress, double c,
                                          double pixelDimension) {
    const double q = std::clamp(progress, 0.0, 1.0);
    // Cubic ease-out: at q = 0.5 grow is already 0.875, while both alphas have only halved. They
    // reach 0 at q = 1, so the ring fades out instead of vanishing abruptly.
    const double grow = 1 - std::pow(1 - q, 3);
    Pulse result;
    result.center = p;
    result.radius = std::clamp(c, 0.65, 1.2) * (0.09 * pixelDimension + 5 * grow);
    result.fillAlpha = (1 - q) * 0.045;
    result.strokeAlpha = (1 - q) * 0.34;
    result.lineWidth = std::max(1.8 - 0.7 * q, 1.1);
    return result;
}

void CursorDrawing::draw(QPainter& painter, double canvasHeight, Point p, double canvasScale,
                         const State& state, bool highResolution) const {
    const double c = drawScale(canvasScale, state);
    const Images& images = usesHand(state) ? hand_ : arrow_;
    const QImage& image = highResolution ? images.full : images.half;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (showsPulse(state)) {
        // A held button without a progress value gets the ring at its starting size and full
        // strength.
        const Pulse ring = pulse(p, state.clickAnimationProgress.value_or(0), c,
                                 std::max(images.pixelSize.width, images.pixelSize.height));
        const QPointF centre = CanvasSpace::toDevice(ring.center, canvasHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, ring.fillAlpha));
        painter.drawEllipse(centre, ring.radius + 4, ring.radius + 4);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, ring.strokeAlpha), ring.lineWidth));
        painter.drawEllipse(centre, ring.radius, ring.radius);
    }
    // Set after the ring is drawn, so cursorAlpha fades the picture alone.
    painter.setOpacity(std::clamp(state.cursorAlpha, 0.0, 1.0));
    painter.drawImage(CanvasSpace::toDevice(cursorRect(p, c, image, images), canvasHeight), image);
    painter.restore();
}

}  // namespace quillorbit
