/*
 * Gathers what the renderer needs to draw one frame at a given source time. Effect settings are
 * resolved first, because they decide which of the later lookups count; the zoom transform, cursor
 * sample and click phase follow and are then combined with the pictures into one input record. The
 * tracks are only read, so frames can be requested in any order of time.
 */
#include "processing/render/RenderTracks.h"

#include "model/EffectSegmentResolver.h"
#include "model/KeyboardShortcutDisplayFilter.h"
#include "platform/base/Numeric.h"
#include "processing/render/FrameLookups.h"

#include <QColor>

#include <algorithm>

namespace quillorbit {

namespace {

constexpr int kPlaceholderGrey = 51;  // 0.2 of full scale

}  // namespace

QImage RenderTracks::greyPicture(Size sourceSize) {
    // Rounding and clamping keep the picture valid for odd sizes: a width of 0 becomes 1, and one
    // beyond 16384 is cut to that.
    const int w = std::clamp(saturatingRound<int>(sourceSize.width), 1, 16384);
    const int h = std::clamp(saturatingRound<int>(sourceSize.height), 1, 16384);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(kPlaceholderGrey, kPlaceholderGrey, kPlaceholderGrey));
    return image;
}

StylePreset RenderTracks::styleAt(double t) const {
    return EffectSegmentResolver::resolve(project, t).style;
}

bool RenderTracks::webcamWanted(double t) const {
    return EffectSegmentResolver::resolve(project, t).webcamEnabled;
}

VideoRenderer::FrameInputs RenderTracks::inputsAt(double t, Pictures pictures) const {
    using L = FrameLookups;
    const ResolvedEffectSettings resolved = EffectSegmentResolver::resolve(project, t);
    const FrameTransform transform = FrameTransform::at(transforms, t);
    // The index refers to smoothedCursor, so every later use of it, including the visibility test,
    // must go with that same list.
    const std::optional<qsizetype> sampleIndex = L::lastFrameIndex(t, smoothedCursor);
    const std::optional<double> clickProgress = L::clickAnimationProgress(t, smoothedCursor);

    VideoRenderer::FrameInputs in;
    // The pictures were taken by value, so they can be moved into the result without touching the
    // caller's copy.
    in.sourceFrame =
        pictures.source.isNull() ? greyPicture(sourceSize) : std::move(pictures.source);
    in.sourceIsOpaque = true;  // decoded video frames and the grey stand-in have no alpha
    in.timestamp = t;
    in.zoomTransform = transform.transform;
    in.zoomScale = transform.scale;
    in.motionBlurVelocity = L::transformVelocity(t, transform, transforms);
    // Before the first sample the position and clicking flag keep their defaults, which do not
    // show because the visibility test returns false without an index.
    if (sampleIndex) {
        const CursorFrame& sample = smoothedCursor[*sampleIndex];
        in.cursorPosition = sample.position;
        in.isClicking = sample.isClicking;
    }
    in.cursorVisible =
        L::cursorVisible(t, project, smoothedCursor, sampleIndex, clickProgress, resolved);
    in.cursorAlpha = 1;
    in.cursorScale = resolved.style.cursorScale;
    in.clickAnimationProgress = clickProgress;
    // The webcam picture is used only if the settings at this time allow it, even when the caller
    // supplied one.
    if (resolved.webcamEnabled && pictures.webcam && !pictures.webcam->isNull()) {
        in.webcamFrame = std::move(pictures.webcam);
    }
    if (resolved.showKeyboardShortcuts) {
        in.activeShortcuts =
            KeyboardShortcutDisplayFilter::activeShortcuts(t, keyEvents, resolved.style);
    }
    in.subtitleText = L::activeSubtitle(t, captions, resolved.subtitlesEnabled);
    if (resolved.overlaysEnabled) {
        in.activeOverlays = L::activeOverlays(t, project);
    }
    // Title cards do not depend on overlaysEnabled, so they still appear where overlays are
    // switched off.
    in.activeTitleCards = L::activeTitleCards(t, project);
    // Passing the resolved flag lets an effect segment override the project's own webcam setting.
    // The layout depends on the project naming a webcam file, not on a picture having arrived, so
    // it can be a webcam layout while webcamFrame is unset.
    in.cameraLayoutMode = L::activeCameraLayoutMode(t, project, resolved.webcamEnabled);
    return in;
}

}  // namespace quillorbit
