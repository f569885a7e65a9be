#pragma once

#include "platform/base/Error.h"

#include <QString>
#include <QtGlobal>

namespace quillorbit {

// Failure of a caption import: the file is too large ("fileTooLarge"), its captions would make a
// caption list over the list file's limit ("tooManyCaptions"), or the path names something that
// is not a file to read ("notAFile"). The size cases carry their limit in bytes.
class CaptionImportError : public Error {
  public:
    // What a path names when it is no regular file.
    enum class ItemKind { folder, namedPipe, device, socket };

    // "Caption file is too large. Choose a file under N MB.", N the limit in whole MiB (at
    // least 1).
    static CaptionImportError fileTooLarge(quint64 maxBytes);
    // "There are too many captions: their list would be larger than N MB.", N as above.
    static CaptionImportError tooManyCaptions(quint64 maxBytes);
    // "“<file name>” is a folder, not a caption file." (a named pipe, a device, a socket).
    static CaptionImportError notAFile(const QString& fileName, ItemKind kind);

    quint64 maxBytes() const { return maxBytes_; }
    QString errorDescription() const { return userMessage(); }

  private:
    CaptionImportError(QString caseName, QString message, quint64 maxBytes);

    quint64 maxBytes_ = 0;
};

}  // namespace quillorbit
