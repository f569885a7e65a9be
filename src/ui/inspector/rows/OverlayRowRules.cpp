/*
 * Decides from plain flags and the webcam's shape which inspector rows are shown, enabled or busy,
 * without touching widgets or the project.
 */
#include "ui/inspector/rows/OverlayRowRules.h"

namespace quillorbit {

CaptionRowsState OverlayRowRules::captionRows(bool hasCaptionsFile,
                                              std::optional<bool> subtitlesEnabled,
                                              bool canGenerate, bool generating) {
    CaptionRowsState s;
    // An unset flag counts as off. With true and no captions file, the toggle is on but disabled,
    // and the look rows still show.
    s.toggleOn = subtitlesEnabled.value_or(false);
    s.toggleEnabled = hasCaptionsFile;
    s.generateShown = !hasCaptionsFile;
    s.generateEnabled = canGenerate && !generating;
    s.generateBusy = generating;
    s.subtitleRowsShown = s.toggleOn || hasCaptionsFile;
    return s;
}

WebcamShapeRows OverlayRowRules::shapeRows(WebcamShape shape) {
    return {shape == WebcamShape::roundedRect, shape != WebcamShape::circle,
            shape != WebcamShape::circle};
}

}  // namespace quillorbit
