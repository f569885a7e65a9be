#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace quillorbit {

// Writes a composed frame as a PNG file. Stateless; any thread.
class FramePngWriter {
  public:
    FramePngWriter() = delete;

    // Throws EditorExportError "frameUnavailable" for no frame or one that cannot be encoded,
    // Error "writeFailed" with the system's reason when the file cannot be written (the old
    // file at `path` is then untouched). A symbolic link at `path` is replaced by the new file;
    // the file it points to is never written.
    static void write(const std::optional<QImage>& frame, const QString& path);
};

}  // namespace quillorbit
