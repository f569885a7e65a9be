#pragma once

#include <QString>

namespace quillorbit {

// Intermediate files that earlier runs of this user's exports and uploads left behind when they
// were killed or crashed. Each intermediate file holds its in-use lock (InUseLock at lockPath)
// while it exists, so only files no live process uses are ever removed, and only files with
// exactly the names the export gives its own: "<prefix><UUID>.<extension>" with the UUID in its
// 36-character upper-case form and one of the extensions written under that prefix, nothing
// before or after (a trailing newline included), and their lock files. The staged movies
// (".rendered-…" .mp4/.mov, ".quillorbit-export-…" .mp4/.mov/.gif) sit beside the destination;
// the assembled sound and its parts ("edited-audio-…", "mic-denoised-…", "music-…",
// "mixed-audio-…", "aac-audio-…", "clicks-…", "keys-…"), an upload's movie
// ("screen-recording-…") and its request body ("quillorbit-upload-….multipart") in the
// export's private temporary folder (ExportTemporaryFolder), never in the shared one. A link is
// removed as a link, never followed; files of other users and anything else stay. Removal
// failures are ignored. Blocks on the folders' listing; any thread.
class ExportLeftovers {
  public:
    // The in-use lock of the intermediate file at `file`.
    static QString lockPath(const QString& file);

    // Removes the leftover staged movies in `destinationFolder` and the leftover sound and
    // upload files in `temporaryFolder`, which must be the export's private one (either may be
    // empty: nothing there).
    static void removeEarlierRuns(const QString& destinationFolder, const QString& temporaryFolder);

    // At the application's start: the leftovers in `exportFolder` and in the private temporary
    // folder at its default place, where uploads also stage their movies. Throws
    // ExportTemporaryFolder's error when that folder cannot be used safely (`exportFolder` is
    // cleared first).
    static void removeAfterRestart(const QString& exportFolder);
};

}  // namespace quillorbit
