#pragma once

#include "export/ExportTracks.h"
#include "model/RecordingProject.h"
#include "model/StylePreset.h"
#include "processing/render/VideoRenderer.h"

#include <QImage>

#include <optional>

namespace quillorbit {

// Fills the renderer's inputs of one exported frame from the per-export tracks, by lookups
// made at the frame's source time. Shared by the movie and GIF writers. Const after
// construction: any number of threads may assemble frames at once.
class ExportFrameAssembler {
  public:
    // A frame ready to compose: its inputs and the style in force at its source time (the
    // project's style with the active effect segments applied), which is the renderer's look.
    struct Frame {
        VideoRenderer::FrameInputs inputs;
        StylePreset style;
        double sourceTime = 0;
        qint64 index = 0;  // the output frame's number, set by the caller
    };

    ExportFrameAssembler(RecordingProject project, ExportTracks tracks);

    const RecordingProject& project() const { return project_; }
    const ExportTracks& tracks() const { return tracks_; }

    // Whether the webcam shows at source time `s` (the effect settings in force there).
    bool webcamWanted(double s) const;

    // The frame at output time `outputTime` showing source time `s`, with the decoded
    // recording picture (null when it could not be decoded: a grey picture of the source size
    // takes its place) and the webcam picture, if any.
    Frame assemble(double outputTime, double s, QImage sourceFrame,
                   std::optional<QImage> webcamFrame) const;

    // The picture shown for an undecodable source frame: opaque grey 0.2 of the source size.
    static QImage greyFrame(Size sourceSize);

  private:
    RecordingProject project_;
    ExportTracks tracks_;
    QImage grey_;
};

}  // namespace quillorbit
