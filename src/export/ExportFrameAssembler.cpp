/*
 * Turns a pair of times and the decoded pictures into one frame that is ready to compose.
 */
#include "export/ExportFrameAssembler.h"

namespace quillorbit {

// `grey_` is sized from `tracks_`, not from the moved-from parameter, so `tracks_` must stay
// declared first.
ExportFrameAssembler::ExportFrameAssembler(RenderTracks tracks)
    : tracks_(std::move(tracks)), grey_(RenderTracks::greyPicture(tracks_.sourceSize)) {}

bool ExportFrameAssembler::webcamWanted(double s) const {
    return tracks_.webcamWanted(s);
}

ExportFrameAssembler::Frame ExportFrameAssembler::assemble(
    double outputTime, double s, QImage sourceFrame, std::optional<QImage> webcamFrame) const {
    Frame frame;
    frame.inputs = tracks_.inputsAt(
        s, RenderTracks::Pictures{sourceFrame.isNull() ? grey_ : std::move(sourceFrame),
                                  std::move(webcamFrame)});
    // The tracks are looked up by source time; only afterwards is the stamp set to output time.
    frame.inputs.timestamp = outputTime;
    frame.style = tracks_.styleAt(s);
    frame.sourceTime = s;
    return frame;
}

}  // namespace quillorbit
