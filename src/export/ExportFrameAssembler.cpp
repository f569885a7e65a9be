#include "export/ExportFrameAssembler.h"

#include "export/ExportFrameLookups.h"
#include "model/EffectSegmentResolver.h"
#include "model/KeyboardShortcutDisplayFilter.h"
#include "platform/base/Numeric.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

constexpr double kStaticCursorWindow = 0.5;  // seconds
constexpr double kStaticCursorTravel = 2;    // source pixels
constexpr double kMotionBlurStep = 1.0 / 60;

}  // namespace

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

bool ExportFrameAssembler::cursorVisible(double s, std::optional<qsizetype> sampleIndex,
                                         std::optional<double> clickProgress,
                                         const ResolvedEffectSettings& resolved) const {
    if (!sampleIndex) {
        return false;
    }
    const bool hiddenByEdit = std::any_of(
        project_.editActions.begin(), project_.editActions.end(), [s](const EditAction& a) {
            return a.type == EditAction::EditType::hideCursor && a.startTime <= s && s <= a.endTime;
        });
    if (hiddenByEdit) {
        return false;
    }
    if (resolved.cursorVisibility == EffectOverride::off) {
        return false;
    }
    if (resolved.cursorVisibility == EffectOverride::on || !resolved.style.hideStaticCursor) {
        return true;
    }
    const CursorFrame& sample = tracks_.cursorFrames[*sampleIndex];
    if (clickProgress || sample.isClicking) {
        return true;
    }
    const auto earlier = ExportFrameLookups::lastFrameIndex(std::max(s - kStaticCursorWindow, 0.0),
                                                            tracks_.cursorFrames);
    if (!earlier) {
        return true;
    }
    const Point a = sample.position;
    const Point b = tracks_.cursorFrames[*earlier].position;
    return std::hypot(a.x - b.x, a.y - b.y) > kStaticCursorTravel;
}

ExportFrameAssembler::Frame ExportFrameAssembler::assemble(
    double outputTime, double s, QImage sourceFrame, std::optional<QImage> webcamFrame) const {
    const FrameTransform ft = FrameTransform::at(tracks_.transforms, s);
    Point velocity{0, 0};
    if (ft.isTransitioning) {
        const FrameTransform prev =
            FrameTransform::at(tracks_.transforms, std::max(s - kMotionBlurStep, 0.0));
        velocity = Point{ft.transform.tx - prev.transform.tx, ft.transform.ty - prev.transform.ty};
    }
    const auto sampleIndex = ExportFrameLookups::lastFrameIndex(s, tracks_.cursorFrames);
    const auto clickProgress = ExportFrameLookups::clickAnimationProgress(s, tracks_.cursorFrames);
    ResolvedEffectSettings resolved = EffectSegmentResolver::resolve(project_, s);

    Frame frame;
    VideoRenderer::FrameInputs& in = frame.inputs;
    in.sourceFrame = sourceFrame.isNull() ? grey_ : std::move(sourceFrame);
    in.timestamp = outputTime;
    in.zoomTransform = ft.transform;
    if (sampleIndex) {
        const CursorFrame& sample = tracks_.cursorFrames[*sampleIndex];
        in.cursorPosition = sample.position;
        in.isClicking = sample.isClicking;
    }
    in.cursorVisible = cursorVisible(s, sampleIndex, clickProgress, resolved);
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
    in.subtitleText =
        ExportFrameLookups::activeSubtitle(s, tracks_.captions, resolved.subtitlesEnabled);
    in.motionBlurVelocity = velocity;
    if (resolved.overlaysEnabled) {
        in.activeOverlays = ExportFrameLookups::activeOverlays(s, project_);
    }
    in.activeTitleCards = ExportFrameLookups::activeTitleCards(s, project_);
    in.zoomScale = ft.scale;
    in.cameraLayoutMode =
        ExportFrameLookups::activeCameraLayoutMode(s, project_, resolved.webcamEnabled);
    frame.style = std::move(resolved.style);
    frame.sourceTime = s;
    return frame;
}

}  // namespace quillorbit
