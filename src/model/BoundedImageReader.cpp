#include "model/BoundedImageReader.h"

#include <QImageReader>

namespace quillorbit {

namespace {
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
    return size;
}

QImage BoundedImageReader::readScaled(const QString& path, QSize bounds) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (!withinLimits(size) || bounds.isEmpty()) {
        return {};
    }
    if (size.width() > bounds.width() || size.height() > bounds.height()) {
        reader.setScaledSize(size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

}  // namespace quillorbit
