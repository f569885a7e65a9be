#include "model/BoundedImageReader.h"

#include "model/SvgRasterCache.h"

#include <QImageReader>

#include <mutex>

namespace quillorbit {

namespace {
bool turnsSideways(const QImageReader& reader) {
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

// The image readers' allocation limit is raised to what drawing allows, a picture of kMaxPixels
// at 4 bytes a pixel (Qt's own default is lower). Process-wide, set once.
void allowDrawablePictures() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int kDrawableMiB = int(BoundedImageReader::kMaxPixels * 4 / (1024 * 1024));
        if (QImageReader::allocationLimit() < kDrawableMiB) {
            QImageReader::setAllocationLimit(kDrawableMiB);
        }
    });
}

// The pixel limits, and the reader's allocation limit for the picture the reader decodes (its
// stored size in its own pixel format: 16-bit colour takes 8 bytes a pixel), checked as the
// image plugins check it, so a picture that passes is never refused when it is read.
bool withinLimits(const QImageReader& reader, QSize size) {
    if (!size.isValid() || size.isEmpty() || size.width() > BoundedImageReader::kMaxSide ||
        size.height() > BoundedImageReader::kMaxSide ||
        qint64{size.width()} * size.height() > BoundedImageReader::kMaxPixels) {
        return false;
    }
    const qint64 limitBytes = qint64{QImageReader::allocationLimit()} * 1024 * 1024;
    const QImage::Format format = reader.imageFormat();
    const int bitsPerPixel =
        format == QImage::Format_Invalid ? 32 : int(QImage::toPixelFormat(format).bitsPerPixel());
    const qint64 bytesPerLine = (qint64{size.width()} * bitsPerPixel + 31) / 32 * 4;
    return limitBytes <= 0 || bytesPerLine * size.height() <= limitBytes;
}

// SVG pictures are checked by rasterising them at this size (SvgRasterCache).
constexpr QSize kSvgCheckBounds(512, 512);
}  // namespace

std::optional<QSize> BoundedImageReader::imageSize(const QString& path) {
    allowDrawablePictures();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        return std::nullopt;
    }
    if (SvgRasterCache::isSvg(path)) {
        // Reading an SVG picture's size parses the whole file: the rasterisation goes first,
        // as it refuses a file over its size limit unread and gives up on a slow picture.
        if (SvgRasterCache::rasterScaled(path, kSvgCheckBounds).isNull()) {
            return std::nullopt;
        }
        const QSize size = reader.size();
        return size.isEmpty() ? std::nullopt : std::optional(size);
    }
    const QSize size = reader.size();
    if (!withinLimits(reader, size)) {
        return std::nullopt;
    }
    return turnsSideways(reader) ? size.transposed() : size;
}

QImage BoundedImageReader::readScaled(const QString& path, QSize bounds) {
    allowDrawablePictures();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (reader.canRead() && SvgRasterCache::isSvg(path)) {
        return SvgRasterCache::rasterScaled(path, bounds);
    }
    const QSize stored = reader.canRead() ? reader.size() : QSize();
    if (!withinLimits(reader, stored) || bounds.isEmpty()) {
        return {};
    }
    // The scaled size is given in the file's stored orientation; the orientation recorded in
    // the file (EXIF) is applied after scaling.
    const bool sideways = turnsSideways(reader);
    const QSize upright = sideways ? stored.transposed() : stored;
    if (upright.width() > bounds.width() || upright.height() > bounds.height()) {
        const QSize scaled = upright.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(sideways ? scaled.transposed() : scaled);
    }
    return reader.read();
}

}  // namespace quillorbit
