#include "editor/FramePngWriter.h"

#include "editor/EditorExportError.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

namespace quillorbit {

void FramePngWriter::write(const std::optional<QImage>& frame, const QString& path) {
    if (!frame || frame->isNull()) {
        throw EditorExportError::frameUnavailable();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(*frame) || png.isEmpty()) {
        throw EditorExportError::frameUnavailable();
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(png) != png.size() || !file.flush()) {
        throw Error(QStringLiteral("writeFailed"), file.errorString());
    }
}

}  // namespace quillorbit
