#pragma once

#include <memory>

namespace quillorbit {

class FrameSource;
struct RecordingProject;

// The webcam movie's frames for the movie and GIF writers.
class ExportWebcamSource {
  public:
    ExportWebcamSource() = delete;

    // The frames of the project's webcam movie, or null when it has none or the movie cannot
    // be opened (frames are then rendered without the webcam). Blocks.
    static std::unique_ptr<FrameSource> open(const RecordingProject& project);
};

}  // namespace quillorbit
