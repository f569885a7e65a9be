#pragma once

#include "export/RenderTimeline.h"
#include "export/TemporaryExportFile.h"
#include "model/ExportProfile.h"

#include <QString>

#include <functional>
#include <vector>

namespace quillorbit {

class DisplayBoundsProvider;
class ExportCancellation;
class ExportFrameCompositor;
struct RecordingProject;

// Renders the edited timeline of a project into a silent movie: every output frame k (at time
// k / fps, for k below ceil(E × fps), E the render timeline's output duration) shows source
// time sourceTime(k / fps), composed by the export's compositor at the profile's size (rounded
// down to even sides) and encoded by the movie writer in its offline mode.
//
// Pipeline: the export's frame pipeline (ExportFramePipeline) reads ahead and composes frames
// into images the encoder then takes by reference (no copy); the calling thread hands them to
// the encoder in order, which converts and encodes them on its own threads.
class VideoWriter {
  public:
    struct Services {
        // At least one; each composes on a thread of its own, frames in flight at once.
        std::vector<ExportFrameCompositor*> compositors;
        const DisplayBoundsProvider* displays = nullptr;  // none: no display bounds known
    };

    // What an export of a project will be: its timeline and length, known before any frame.
    struct Plan {
        double sourceDuration = 0;  // D, seconds: the recording's video stream's own length
        RenderTimeline timeline;
        double outputDuration = 0;  // E, seconds
        qint64 frameCount = 0;      // N = max(1, ceil(E × fps)), ignoring a rounding error
    };

    // Reads the recording's length and builds the render timeline. Blocks. Throws the media
    // layer's error when the recording cannot be opened; ExportError::renderingFailed() for a
    // recording or output without a positive, finite length; ExportError::nothingToExport()
    // when the cuts remove the whole recording.
    static Plan plan(const RecordingProject& project, const ExportProfile& profile);

    // Progress k / N, published after frames 0, step, 2·step, … (step = max(1, fps / 10));
    // never 1. Called on the calling thread.
    using Progress = std::function<void(double)>;

    // Renders the planned frames of `project` (sanitised) with `profile` (sanitised) into a new
    // temporary movie in `folder`, named "." + "rendered-" + UUID + the format's extension, and
    // returns it. Blocks. Throws the media layer's error when the recording cannot be read or
    // the movie cannot be written; ExportError::cancelled() at the first frame, wait or finish
    // after `cancellation` is set. The temporary movie is removed on every failure.
    static TemporaryExportFile render(const RecordingProject& project, const ExportProfile& profile,
                                      const Plan& plan, const QString& folder, Services& services,
                                      const ExportCancellation& cancellation,
                                      const Progress& progress);
};

}  // namespace quillorbit
