#pragma once

#include <QString>

namespace quillorbit {

// Intermediate files that earlier runs of this user's exports left behind when they were
// killed or crashed. Each intermediate file holds its in-use lock (InUseLock at lockPath)
// while it exists, so only files no live process uses are ever removed, and only files named
// like the export's own: "<prefix><UUID>.<extension>" with an upper-case UUID, and their lock
// files. The staged movies (".rendered-…", ".quillorbit-export-…") sit beside the destination;
// the assembled sound and its parts ("edited-audio-…", "mic-denoised-…", "music-…",
// "mixed-audio-…", "aac-audio-…", "clicks-…", "keys-…") in the temporary folder. A link is removed
// as a link, never followed; files of other users and anything else stay. Removal failures are
// ignored. Blocks on the folders' listing; any thread.
class ExportLeftovers {
  public:
    // The in-use lock of the intermediate file at `file`.
    static QString lockPath(const QString& file);

    // Removes the leftover staged movies in `destinationFolder` and the leftover sound files in
    // `temporaryFolder` (either may be empty: nothing there).
    static void removeEarlierRuns(const QString& destinationFolder, const QString& temporaryFolder);
};

}  // namespace quillorbit
