#pragma once

#include "platform/base/Error.h"

namespace quillorbit {

// Failures of saving what the editor shows.
class EditorExportError : public Error {
  public:
    // No preview frame could be composed or encoded.
    static EditorExportError frameUnavailable() {
        return EditorExportError(QStringLiteral("frameUnavailable"),
                                 QStringLiteral("Current frame could not be rendered."));
    }

  private:
    using Error::Error;
};

}  // namespace quillorbit
