#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quillorbit {

// Whole-file reads with a size limit and whole-file writes that replace the old file only
// once the new content is complete on disk.
class JsonFile {
  public:
    // What a read does with a symbolic link at its path: refuse it (the documents and side files
    // of a recording), or read what it leads to (a file the user picked), which must then be a
    // plain file like any other.
    enum class LinkToRead { refuse, follow };

    // The file's bytes, or nothing when it holds more than `maxBytes`. Throws Error
    // ("readFailed") with the system's message when the file cannot be opened or read, and
    // when `path` is a symbolic link (unless followed) or anything else but a plain file (a
    // folder, a pipe, a device), which is refused without waiting on it.
    static std::optional<QByteArray> readAll(const QString& path, qint64 maxBytes,
                                             LinkToRead link = LinkToRead::refuse);

    // The top-level object or array of JSON text; throws JsonDecodeError ("dataCorrupted") on
    // a syntax error.
    static QJsonValue parse(const QByteArray& bytes);

    // What a write does with a symbolic link at its path: refuse it, or put the new file in
    // the link's place. Either way the file the link points to is never written.
    enum class LinkAtPath { refuse, replace };

    // Writes `bytes` to a temporary file beside `path`, syncs it to the disk and renames it
    // into place. Throws Error ("writeFailed") with the system's reason on failure, that of the
    // call the system refused ("No space left on device" for a disk that fills part way, "File
    // too large" beyond a file size limit, "Read-only file system" for a file on a disk that
    // may not be written), and, with LinkAtPath::refuse, when `path` is a symbolic link; the
    // old file is then untouched and no temporary file is left.
    static void write(const QString& path, const QByteArray& bytes,
                      LinkAtPath link = LinkAtPath::refuse);

    // Removes the file when it exists; throws Error ("removeFailed") when that fails.
    static void removeIfPresent(const QString& path);
};

}  // namespace quillorbit
