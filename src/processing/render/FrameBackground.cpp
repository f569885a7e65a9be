/*
 * Builds the canvas background as a solid fill, a two-colour gradient or a picture scaled to
 * cover, and keeps the last result. render() first reduces the size and style to a
 * BackgroundCacheKey and rebuilds only when that key differs from the stored one. Builders that
 * lack usable input fall back to a solid fill, so a missing picture still gives a background.
 */
#include "processing/render/FrameBackground.h"

#include "model/BoundedImageReader.h"
#include "platform/base/Numeric.h"
#include "platform/imaging/ImageFilters.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillorbit {

namespace {

const CodableColor kFallbackGrey{0.1, 0.1, 0.1, 1};

int roundedSide(double v) {
    // The minimum of 1 keeps the image from being null when a side is zero, negative or rounds to
    // 0.
    return std::max(1, saturatingRound<int>(v));
}

}  // namespace

BackgroundCacheKey BackgroundCacheKey::make(Size outputSize, const StylePreset& config) {
    BackgroundCacheKey key;
    key.width = roundedSide(outputSize.width);
    key.height = roundedSide(outputSize.height);
    key.type = config.backgroundType;
    key.color = config.backgroundColor.sanitized();
    // The key takes up to four colours although gradient() draws with the first two, so a change
    // to the third or fourth also changes the key.
    for (qsizetype i = 0; i < std::min<qsizetype>(4, config.backgroundGradientColors.size()); ++i) {
        key.gradientColors.append(config.backgroundGradientColors[i].sanitized());
    }
    // A NaN never equals itself, so leaving one in the key would defeat the comparison in
    // render(). gradient() makes the same substitution when drawing.
    key.gradientAngle =
        std::isfinite(config.backgroundGradientAngle) ? config.backgroundGradientAngle : 0.0;
    if (config.backgroundImageURL) {
        const QUrl& url = *config.backgroundImageURL;
        key.imagePath = url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : url.toString();
        const QFileInfo info(*key.imagePath);
        if (url.isLocalFile() && info.exists()) {
            const QDateTime modified = info.lastModified();
            if (modified.isValid()) {
                // The path alone would not show that a picture was saved again in place. The time
                // stays unset for a missing file, so the key also changes once the file appears.
                key.imageModifiedAt = modified;
            }
        }
    }
    return key;
}

const QImage& FrameBackground::render(Size outputSize, const StylePreset& config) {
    BackgroundCacheKey key = BackgroundCacheKey::make(outputSize, config);
    // The result is a reference to the cached member, so the next rebuild replaces what earlier
    // callers see through it. A null image is never reused but built again.
    if (key_ && *key_ == key && !image_.isNull()) {
        return image_;
    }
    const int w = key.width;
    const int h = key.height;
    switch (config.backgroundType) {
        case BackgroundType::solid:
            image_ = solid(w, h, config.backgroundColor);
            break;
        case BackgroundType::gradient:
            image_ =
                gradient(w, h, config.backgroundGradientColors, config.backgroundGradientAngle);
            break;
        case BackgroundType::image:
            image_ = config.backgroundImageURL ? picture(w, h, *config.backgroundImageURL)
                                               : solid(w, h, config.backgroundColor);
            break;
    }
    key_ = std::move(key);
    ++builds_;
    return image_;
}

QImage FrameBackground::solid(int width, int height, const CodableColor& color) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color.toQColor());
    return image;
}

std::pair<Point, Point> FrameBackground::gradientPoints(int width, int height, double angle) {
    const double theta = angle * std::numbers::pi / 180;
    // Half the diagonal puts both ends on the circle through the canvas corners, so the gradient
    // spans the canvas at any angle. For 400 × 300 and angle 0, r is 250 and the line runs from
    // (-50, 150) to (450, 150).
    const double r = std::hypot(width, height) / 2;
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    return {Point{cx - r * std::cos(theta), cy - r * std::sin(theta)},
            Point{cx + r * std::cos(theta), cy + r * std::sin(theta)}};
}

QImage FrameBackground::gradient(int width, int height, const QList<CodableColor>& colors,
                                 double angle) {
    if (colors.size() < 2) {
        return solid(width, height, colors.isEmpty() ? kFallbackGrey : colors.front());
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const auto [p0, p1] = gradientPoints(width, height, std::isfinite(angle) ? angle : 0.0);
    // The points are y-up and the image is top-down, so y is flipped here; an angle of 90 then
    // runs from bottom to top.
    ImageFilters::linearGradient(image, {p0.x, height - p0.y}, {p1.x, height - p1.y},
                                 colors[0].toQColor(), colors[1].toQColor());
    return image;
}

bool FrameBackground::fileIsLoadable(const QUrl& url) {
    if (!url.isLocalFile()) {
        return false;
    }
    const QFileInfo info(url.toLocalFile());
    return info.exists() && info.isFile() && info.size() >= 1 && info.size() <= kMaxImageFileBytes;
}

QImage FrameBackground::picture(int width, int height, const QUrl& url) {
    QImage decoded;
    if (fileIsLoadable(url)) {
        // The decode size follows the longer canvas side with half as much again to spare: 1920 ×
        // 1080 asks for 2880. The cap of 8192 bounds the decode for very large canvases.
        const int n =
            std::clamp(saturatingCast<int>(std::ceil(std::max(width, height) * 1.5)), 1, 8192);
        decoded = BoundedImageReader::readScaled(url.toLocalFile(), QSize(n, n));
    }
    if (decoded.isNull()) {
        return solid(width, height, kFallbackGrey);
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double w = decoded.width();
    const double h = decoded.height();
    // The larger ratio makes the picture cover the canvas, and the overhang is cropped. A 1000 ×
    // 1000 picture on 1920 × 1080 gets e = 1.92, so it is drawn 1920 high starting at y = -420.
    const double e = std::max(width / w, height / h);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Centred on both axes, so the same rectangle in either y direction.
    painter.drawImage(QRectF((width - e * w) / 2, (height - e * h) / 2, e * w, e * h), decoded);
    return image;
}

}  // namespace quillorbit
