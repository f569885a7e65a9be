#include "model/BoundedImageReader.h"

#include <QImageReader>

namespace quillorbit {

namespace {
bool turnsSideways(const QImageReader& reader) {
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

bool withinLimits(QSize size) {
    return size.isValid() && !size.isEmpty() && size.width() <= BoundedImageReader::kMaxSide &&
           size.height() <= BoundedImageReader::kMaxSide &&
           qint64{size.width()} * size.height() <= BoundedImageReader::kMaxPixels;
}
}  // namespace

std::optional<QSize> BoundedImageReader::imageSize(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        return std::nullopt;
    }
    const QSize size = reader.size();
    if (!withinLimits(size)) {
        return std::nullopt;
    }
    return turnsSideways(reader) ? size.transposed() : size;
}

QImage BoundedImageReader::readScaled(const QString& path, QSize bounds) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.canRead() ? reader.size() : QSize();
    if (!withinLimits(stored) || bounds.isEmpty()) {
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
