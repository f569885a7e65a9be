#pragma once

#include "export/TemporaryExportFile.h"

#include <QString>

#include <optional>

namespace quillorbit {

class ExportCancellation;

// The last step of a movie export: puts the rendered (silent) movie and the prepared sound
// together at the destination.
//
// The mux length D is the rendered duration R, or the rendered movie's own duration F when
// that is shorter (either alone when the other is unknown); the sound runs for
// A = min(D, its own length) from time 0, so longer sound is cut at the video's end and shorter
// sound leaves silence. Video and sound are copied as they are (stream copy) into a regular
// file with its index at the front ("+faststart"); when the container cannot take the sound
// as it is, the sound is re-encoded to AAC and the video still copied. Without sound (none
// prepared, or a file without an audio stream) the video alone is copied the same way.
//
// The destination is only ever replaced by a rename of a complete file in its own folder, run
// through the cancellation's commit: a failed or cancelled export leaves a file the user has
// there untouched. Every intermediate (the rendered movie, the prepared sound, the staged
// output, a re-encoded sound) is removed on every exit.
class AudioMux {
  public:
    struct Request {
        QString destination;
        bool quickTime = false;       // QuickTime movie; otherwise MPEG-4
        double renderedDuration = 0;  // R, seconds
        QString temporaryFolder;      // for a re-encoded sound
    };

    // Blocks. Throws the media layer's error, Error "saveFailed" when the final rename fails,
    // or ExportError::cancelled().
    static void mux(TemporaryExportFile renderedMovie, std::optional<TemporaryExportFile> sound,
                    const Request& request, ExportCancellation& cancellation);

    // The length both inputs agree on: the shorter when both are positive and finite, else the
    // valid one, else 0.
    static double commonLength(double a, double b);
};

}  // namespace quillorbit
