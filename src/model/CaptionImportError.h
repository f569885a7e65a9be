#pragma once

#include "platform/base/Error.h"

#include <QtGlobal>

namespace quillorbit {

// Failure of a caption import. Its one case, "fileTooLarge", carries the size limit in bytes.
class CaptionImportError : public Error {
  public:
    static CaptionImportError fileTooLarge(quint64 maxBytes);

    quint64 maxBytes() const { return maxBytes_; }
    // "Caption file is too large. Choose a file under N MB.", N the limit in whole MiB (at
    // least 1).
    QString errorDescription() const { return userMessage(); }

  private:
    CaptionImportError(QString caseName, QString message, quint64 maxBytes);

    quint64 maxBytes_ = 0;
};

}  // namespace quillorbit
