/*
 * Builds each fixed export failure from a case name, which code can test, and a sentence to show
 * the user.
 */
#include "export/ExportError.h"

namespace quillorbit {

ExportError ExportError::noOutputLocation() {
    return ExportError(QStringLiteral("noOutputLocation"),
                       QStringLiteral("Choose an export location first."));
}

ExportError ExportError::renderingFailed() {
    return ExportError(QStringLiteral("renderingFailed"),
                       QStringLiteral("The renderer could not complete the export."));
}

ExportError ExportError::nothingToExport() {
    return ExportError(QStringLiteral("nothingToExport"),
                       QStringLiteral("Nothing to export: the cuts remove the whole recording."));
}

ExportError ExportError::alreadyExporting() {
    return ExportError(QStringLiteral("alreadyExporting"),
                       QStringLiteral("An export is already running."));
}

// ExportError::isCancellation recognises this error by its case name alone, so the string here and
// the one compared there must change together, or a cancelled export would count as a failure.
ExportError ExportError::cancelled() {
    return ExportError(QStringLiteral("cancelled"), QStringLiteral("The export was cancelled."));
}

}  // namespace quillorbit
