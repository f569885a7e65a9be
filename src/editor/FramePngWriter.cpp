#include "editor/FramePngWriter.h"

#include "editor/EditorExportError.h"
#include "model/JsonFile.h"

#include <QBuffer>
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
    // The old file at `path` stays whole until the new one is complete; a link there is
    // replaced by the new file, and the file it points to is left alone.
    JsonFile::write(path, png, JsonFile::LinkAtPath::replace);
}

}  // namespace quillorbit
