#pragma once

#include "platform/base/Error.h"

namespace quillorbit {

// Failures of an export that carry a fixed message of their own. Other failures of an export
// are the media layer's errors, passed through unchanged.
class ExportError : public Error {
  public:
    // "Choose an export location first."
    static ExportError noOutputLocation();
    // "The renderer could not complete the export."
    static ExportError renderingFailed();
    // "Nothing to export: the cuts remove the whole recording."
    static ExportError nothingToExport();
    // "An export is already running." (one export at a time per controller)
    static ExportError alreadyExporting();
    // "The export was cancelled." (the user cancelled; never a success)
    static ExportError cancelled();

    static bool isCancellation(const Error& e) {
        return e.caseName() == QStringLiteral("cancelled");
    }

  private:
    using Error::Error;
};

}  // namespace quillorbit
