#pragma once

#include "export/VideoWriter.h"
#include "model/ExportProfile.h"

#include <QString>

#include <functional>

namespace quillorbit {

class ExportCancellation;
struct RecordingProject;

// Writes the edited timeline as an animated GIF that loops for ever, at the GIF rate r of the
// profile's frame rate (GifFrameTiming: at most 50 frames per second): frame k shows source time
// sourceTime(k ÷ r), read ahead and composed by the movie's frame pipeline (ExportFramePipeline)
// at the profile's size, with its own palette; the frame delays add up to the render timeline's
// output duration E (GifFrameTiming::delays of E and r; about ceil(E × r) frames). A GIF has no
// sound. The profile's codec, quality and bit rate play no part.
//
// The GIF is written to a temporary file beside the destination and renamed over it only once
// complete (through the cancellation's commit): a failed or cancelled export leaves no new
// file and a file the user already has at the destination untouched.
class GifWriter {
  public:
    // The movie writer's: the GIF's frames go through the same read-ahead and compose stages.
    using Services = VideoWriter::Services;

    // k ÷ N × 0.8 after frames 0, step, 2·step, … (step = max(1, r ÷ 10)); the caller sets 1
    // once the file is in place.
    using Progress = std::function<void(double)>;

    // Blocks. Throws the media layer's error when the recording cannot be opened, or when the
    // GIF file cannot be made, written or finished (its message is the system's reason, such as
    // "No space left on device"); ExportError::renderingFailed() for a recording or output
    // without a positive, finite length or a frame that cannot be composed;
    // ExportError::nothingToExport() when the cuts remove the whole recording;
    // ExportError::cancelled() at the first frame after `cancellation` is set; Error
    // "saveFailed" when the final rename fails.
    static void write(const RecordingProject& project, const ExportProfile& profile,
                      const QString& destination, Services& services,
                      ExportCancellation& cancellation, const Progress& progress);
};

}  // namespace quillorbit
