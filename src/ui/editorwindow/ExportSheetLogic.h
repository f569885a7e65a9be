#pragma once

#include "export/ExportDelivery.h"
#include "model/ExportProfile.h"
#include "ui/editorwindow/ExportDestination.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

namespace quillorbit {

// The export sheet's rules without widgets: names, texts and the enabled state. Qt Core only.
class ExportSheetLogic {
  public:
    // "quillorbit_recording_" + whole seconds since 1970 at `now` + "." + extension.
    static QString defaultExportFilename(ExportFormat format, const QDateTime& now);
    // The first default name in `folder` at `now` at whose path nothing exists (not even a
    // dangling link): the plain name, else the same with " 2", " 3", ... before the extension.
    static QString freshDefaultPath(const QString& folder, ExportFormat format,
                                    const QDateTime& now);
    // `path` with its last extension replaced (a name without one gains one).
    static QString replacingExtension(const QString& path, ExportFormat format);

    // What a GIF of `profile` will be: "The GIF will be 800 × 600 at 15 frames per second."
    // with the profile's size and the rate the GIF is rendered at (at most 50 per second).
    static QString gifFrameText(const ExportProfile& profile);

    struct ExportState {
        bool isExporting = false;
        bool startPending = false;  // clicked, the controller has not answered yet
        bool hasProject = false;
        ExportDestination destination = ExportDestination::file;
        bool uploadAvailable = false;
        bool hasOutputURL = false;
        bool isUploading = false;
    };
    static bool canStartExport(const ExportState& state);

    static QString destinationDetailText(ExportDestination destination,
                                         const std::optional<QUrl>& outputURL, bool uploadAvailable,
                                         bool hasEndpoint);

    // "Export cancelled." or "Export failed: " + the error's message.
    static QString exportFailureMessage(std::exception_ptr error);

    // How a finished delivery ended: its result, or the error it failed with (a delivery
    // cancelled without one: ExportError::cancelled()).
    struct DeliveryOutcome {
        std::optional<ExportDelivery::Result> result;
        std::exception_ptr error;
    };
    static DeliveryOutcome deliveryOutcome(QFuture<ExportDelivery::Result> future);
    // The status line of a finished delivery to `destination`: "Export completed: " + the
    // file's name, "Created local share page and copied its file link: index.html", "Copied
    // exported file reference to clipboard.", "Uploaded and copied share link: " + the link,
    // or exportFailureMessage of its error. A delivery without the recording's sound says so:
    // "Export completed without the recording's sound: " + the file's name, else the text
    // above followed by " The recording's sound could not be read and is not in the video.".
    static QString outcomeText(ExportDestination destination, const DeliveryOutcome& outcome);

    // The error's own text for diagnostics: its case name and message, or what() of others.
    static QString errorDescription(std::exception_ptr error);

    // The whole percent, fraction dropped: 0.999 gives "99%".
    static QString percentText(double fraction);
    // A running delivery's status line at progress `value` of 1000: "Exporting… 42%".
    static QString progressText(int value);
};

}  // namespace quillorbit
