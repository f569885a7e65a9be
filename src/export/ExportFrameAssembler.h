#pragma once

#include "model/StylePreset.h"
#include "processing/render/RenderTracks.h"
#include "processing/render/VideoRenderer.h"

#include <QImage>

#include <optional>

namespace quillorbit {

// Makes one exported frame from the export's render tracks: their inputs at the frame's source
// time, stamped with its output time, and the style in force there. Shared by the movie and GIF
// writers. Const after construction: any number of threads may assemble frames at once.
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

    explicit ExportFrameAssembler(RenderTracks tracks);

    const RenderTracks& tracks() const { return tracks_; }

    // Whether the webcam shows at source time `s` (the effect settings in force there).
    bool webcamWanted(double s) const;

    // The frame at output time `outputTime` showing source time `s`, with the decoded
    // recording picture (null when it could not be decoded: a grey picture of the source size
    // takes its place) and the webcam picture, if any.
    Frame assemble(double outputTime, double s, QImage sourceFrame,
                   std::optional<QImage> webcamFrame) const;

  private:
    RenderTracks tracks_;
    QImage grey_;  // shown for every undecodable frame, made once
};

}  // namespace quillorbit
