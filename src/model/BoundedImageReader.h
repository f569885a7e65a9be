#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace quillorbit {

// Reads image files without trusting their headers: the pixel dimensions are read first and an
// image beyond the limits below, or beyond the image reader's allocation limit for its pixel
// format, is never decoded, so a small file that claims a huge picture cannot exhaust memory
// and a picture that passes the check is never refused when it is drawn. The readers'
// allocation limit (process-wide) is raised to 256 MiB, what a picture of kMaxPixels needs. SVG
// pictures are rasterised by SvgRasterCache (at most 2 MiB of file and 2 s of rasterising each).
class BoundedImageReader {
  public:
    static constexpr int kMaxSide = 16384;
    static constexpr qint64 kMaxPixels = qint64{8192} * 8192;

    // Sizes and pictures are upright: an orientation recorded in the file (EXIF) is applied.

    // The dimensions in the file's header when its content is an image format we read and the
    // dimensions are within the limits; nothing otherwise. Decodes no pixels, except for an SVG
    // picture, rasterised once at a small size to check it.
    static std::optional<QSize> imageSize(const QString& path);

    // The image scaled to fit inside `bounds` (never enlarged, except SVG pictures, which are
    // rasterised at the size that fits), keeping its aspect ratio; a null image when the file
    // is not a readable image within the limits.
    static QImage readScaled(const QString& path, QSize bounds);
};

}  // namespace quillorbit
