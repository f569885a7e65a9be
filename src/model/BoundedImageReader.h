#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace quillorbit {

// Reads image files without trusting their headers: the pixel dimensions are read first and an
// image beyond the limits below is never decoded, so a small file that claims a huge picture
// cannot exhaust memory.
class BoundedImageReader {
  public:
    static constexpr int kMaxSide = 16384;
    static constexpr qint64 kMaxPixels = qint64{8192} * 8192;

    // Sizes and pictures are upright: an orientation recorded in the file (EXIF) is applied.

    // The dimensions in the file's header when its content is an image format we read and the
    // dimensions are within the limits; nothing otherwise. Decodes no pixels.
    static std::optional<QSize> imageSize(const QString& path);

    // The image scaled to fit inside `bounds` (never enlarged), keeping its aspect ratio; a
    // null image when the file is not a readable image within the limits.
    static QImage readScaled(const QString& path, QSize bounds);
};

}  // namespace quillorbit
