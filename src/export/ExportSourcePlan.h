#pragma once

#include "export/RenderTimeline.h"

#include <QString>

#include <memory>

namespace quillorbit {

class FrameSource;
struct RecordingProject;

// What the movie and GIF writers need before their first frame: the recording's movie, its
// duration D, the render timeline over it and the output duration E.
struct ExportSourcePlan {
    QString videoPath;
    double sourceDuration = 0;  // D, seconds
    RenderTimeline timeline;
    double outputDuration = 0;  // E, seconds

    // Probes the recording (blocks). Throws the media layer's error when it cannot be read;
    // ExportError::renderingFailed() for a movie that is not a local file or a D or E that is
    // not positive and finite; ExportError::nothingToExport() when the cuts remove everything.
    static ExportSourcePlan make(const RecordingProject& project);

    // The frames of the webcam movie, or null when the project has none or it cannot be
    // opened (frames are then rendered without the webcam).
    static std::unique_ptr<FrameSource> openWebcam(const RecordingProject& project);
};

}  // namespace quillorbit
