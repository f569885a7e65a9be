#include "export/ExportFrameAssembler.h"

#include "model/EffectSegmentResolver.h"
#include "model/KeyboardShortcutDisplayFilter.h"
#include "platform/base/Numeric.h"
#include "processing/render/FrameLookups.h"

#include <algorithm>

namespace quillorbit {

ExportFrameAssembler::ExportFrameAssembler(RecordingProject project, ExportTracks tracks)
    : project_(std::move(project)),
      tracks_(std::move(tracks)),
      grey_(greyFrame(tracks_.sourceSize)) {}

QImage ExportFrameAssembler::greyFrame(Size sourceSize) {
    const int w = std::clamp(saturatingRound<int>(sourceSize.width), 1, 16384);
    const int h = std::clamp(saturatingRound<int>(sourceSize.height), 1, 16384);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(51, 51, 51));
    return image;
}

bool ExportFrameAssembler::webcamWanted(double s) const {
    return EffectSegmentResolver::resolve(project_, s).webcamEnabled;
}

ExportFrameAssembler::Frame ExportFrameAssembler::assemble(
    double outputTime, double s, QImage sourceFrame, std::optional<QImage> webcamFrame) const {
    const FrameTransform ft = FrameTransform::at(tracks_.transforms, s);
    const auto sampleIndex = FrameLookups::lastFrameIndex(s, tracks_.cursorFrames);
    const auto clickProgress = FrameLookups::clickAnimationProgress(s, tracks_.cursorFrames);
    ResolvedEffectSettings resolved = EffectSegmentResolver::resolve(project_, s);

    Frame frame;
    VideoRenderer::FrameInputs& in = frame.inputs;
    in.sourceFrame = sourceFrame.isNull() ? grey_ : std::move(sourceFrame);
    in.sourceIsOpaque = true;  // decoded video frames and the grey stand-in have no alpha
    in.timestamp = outputTime;
    in.zoomTransform = ft.transform;
    if (sampleIndex) {
        const CursorFrame& sample = tracks_.cursorFrames[*sampleIndex];
        in.cursorPosition = sample.position;
        in.isClicking = sample.isClicking;
    }
    in.cursorVisible = FrameLookups::cursorVisible(s, project_, tracks_.cursorFrames, sampleIndex,
                                                   clickProgress, resolved);
    in.cursorAlpha = 1;
    in.cursorScale = resolved.style.cursorScale;
    in.clickAnimationProgress = clickProgress;
    if (resolved.webcamEnabled && webcamFrame && !webcamFrame->isNull()) {
        in.webcamFrame = std::move(webcamFrame);
    }
    if (resolved.showKeyboardShortcuts) {
        in.activeShortcuts =
            KeyboardShortcutDisplayFilter::activeShortcuts(s, tracks_.keyEvents, resolved.style);
    }
    in.subtitleText = FrameLookups::activeSubtitle(s, tracks_.captions, resolved.subtitlesEnabled);
    in.motionBlurVelocity = FrameLookups::transformVelocity(s, ft, tracks_.transforms);
    if (resolved.overlaysEnabled) {
        in.activeOverlays = FrameLookups::activeOverlays(s, project_);
    }
    in.activeTitleCards = FrameLookups::activeTitleCards(s, project_);
    in.zoomScale = ft.scale;
    in.cameraLayoutMode = FrameLookups::activeCameraLayoutMode(s, project_, resolved.webcamEnabled);
    frame.style = std::move(resolved.style);
    frame.sourceTime = s;
    return frame;
}

}  // namespace quillorbit
