#pragma once

#include "model/RecordingProject.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace quillorbit {

// Turns an exported video into a local share page: a new folder "<video name>-share" (or
// "-share-2", "-share-3", ...) holding "index.html", "metadata.json" and "assets" with a copy
// of the video ("video.<its extension>", "video.mp4" without one) and, when the project has
// captions, "captions.vtt". Nothing leaves the computer; the page works when opened from disk.
//
// The package describes the video as exported: its captions are moved onto the edited timeline
// (the project's render timeline), its duration is the video file's, and when the export drew
// the captions into the picture the page's caption track starts hidden.
// Stateless. Blocks on file I/O: call it off the user-interface thread.
class LocalSharePackageService {
  public:
    // Makes one new package for the video at `videoURL` (a local file) in
    // `destinationDirectory`, or beside the video when none is given, from a sanitised copy of
    // `project`. Returns the file URL of the package's "index.html". Throws Error ("notLocalFile")
    // for a URL that is not a local file, and the file system's error ("createFolderFailed",
    // "copyFailed", "writeFailed") of the step that failed; what earlier steps made stays on
    // disk.
    static QUrl createPackage(const QUrl& videoURL, const RecordingProject& project,
                              const std::optional<QUrl>& destinationDirectory = std::nullopt);

    // The package folder for the video file name `videoName` inside `parent`: the first of
    // "<base>-share", "<base>-share-2", "<base>-share-3", ... at whose path nothing exists (not
    // even a dangling link), created there (with missing parent folders). `base` is the name
    // without its extension. Throws Error "createFolderFailed".
    static QString uniquePackageDirectory(const QString& videoName, const QString& parent);

    // "#RRGGBB" of the sanitised colour, each component times 255 cut to a whole number.
    static QString hexColor(const CodableColor& color);
};

}  // namespace quillorbit
