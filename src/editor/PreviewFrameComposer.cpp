#include "editor/PreviewFrameComposer.h"

#include "editor/PreviewFrameLookups.h"
#include "model/EffectSegmentResolver.h"
#include "model/KeyboardShortcutDisplayFilter.h"
#include "processing/render/FrameLookups.h"
#include "processing/render/ImageRecycler.h"

#include <QColor>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

namespace quillorbit {

namespace {

// Composed frames that may still be held at once: the preview session caches 16, a few more are
// drawn or on their way to the window.
constexpr int kHeldFrames = 24;

// The generic grey of a missing picture.
constexpr int kPlaceholderGrey = 51;  // 0.2 of full scale

}  // namespace

PreviewFrameComposer::PreviewFrameComposer()
    : images_(std::make_unique<ImageRecycler>(kHeldFrames)) {
    webcamWorker_.setMaxThreadCount(1);
}

PreviewFrameComposer::~PreviewFrameComposer() = default;

void PreviewFrameComposer::setReaders(VideoFrameReader* source, VideoFrameReader* webcam) {
    sourceReader_ = source;
    webcamReader_ = webcam;
    clearCaches();
}

void PreviewFrameComposer::clearCaches() {
    cachedSourceFrameTime_.reset();
    cachedSourceFrame_ = QImage();
    cachedWebcamFrameTime_.reset();
    cachedWebcamFrame_.reset();
}

QImage PreviewFrameComposer::loadSourceFrame(double seconds, const PreviewFrameState& state) {
    const double t = PreviewFrameLookups::gridTime(seconds, state.mode);
    if (cachedSourceFrameTime_ == t && !cachedSourceFrame_.isNull()) {
        return cachedSourceFrame_;
    }
    QImage image = sourceReader_ ? sourceReader_->frameAt(t) : QImage();
    if (image.isNull()) {
        image =
            QImage(state.sourceSize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(kPlaceholderGrey, kPlaceholderGrey, kPlaceholderGrey));
    }
    cachedSourceFrameTime_ = t;
    cachedSourceFrame_ = image;
    return image;
}

bool PreviewFrameComposer::webcamNeedsReading(double seconds,
                                              const PreviewFrameState& state) const {
    // A failed read is not retried at the same time.
    return state.project.webcamEnabled && webcamReader_ &&
           cachedWebcamFrameTime_ != PreviewFrameLookups::gridTime(seconds, state.mode);
}

std::optional<QImage> PreviewFrameComposer::loadWebcamFrame(double seconds,
                                                            const PreviewFrameState& state,
                                                            QFuture<QImage>& pending) {
    const double t = PreviewFrameLookups::gridTime(seconds, state.mode);
    if (!webcamNeedsReading(seconds, state)) {
        return cachedWebcamFrameTime_ == t ? cachedWebcamFrame_ : std::nullopt;
    }
    const QImage image = pending.isValid() ? pending.result() : webcamReader_->frameAt(t);
    cachedWebcamFrameTime_ = t;
    cachedWebcamFrame_ = image.isNull() ? std::nullopt : std::optional<QImage>(image);
    return cachedWebcamFrame_;
}

VideoRenderer::FrameInputs PreviewFrameComposer::inputs(double t, const PreviewFrameState& state) {
    using L = FrameLookups;
    VideoRenderer::FrameInputs in;
    const ResolvedEffectSettings resolved = EffectSegmentResolver::resolve(state.project, t);
    // Two reads decode two movies: the webcam's runs on the worker meanwhile.
    QFuture<QImage> pendingWebcam;
    const auto waitForWebcam = qScopeGuard([&pendingWebcam] {
        if (pendingWebcam.isValid()) {
            pendingWebcam.waitForFinished();
        }
    });
    const double gridTime = PreviewFrameLookups::gridTime(t, state.mode);
    if (resolved.webcamEnabled && webcamNeedsReading(t, state) && sourceReader_ &&
        cachedSourceFrameTime_ != gridTime) {
        pendingWebcam = QtConcurrent::run(&webcamWorker_, [reader = webcamReader_, gridTime] {
            return reader->frameAt(gridTime);
        });
    }
    in.sourceFrame = loadSourceFrame(t, state);
    in.sourceIsOpaque = true;  // decoded video frames and the grey stand-in have no alpha
    in.timestamp = t;
    const FrameTransform transform = FrameTransform::at(state.transforms, t);
    in.zoomTransform = transform.transform;
    in.motionBlurVelocity = L::transformVelocity(t, transform, state.transforms);
    const QList<CursorFrame>& cursor = state.smoothedCursor;
    const std::optional<qsizetype> sampleIndex = L::lastFrameIndex(t, cursor);
    const std::optional<double> clickProgress = L::clickAnimationProgress(t, cursor);
    const StylePreset style = PreviewFrameLookups::previewStyleConfig(resolved.style, state.mode);
    if (sampleIndex) {
        in.cursorPosition = cursor[*sampleIndex].position;
        in.isClicking = cursor[*sampleIndex].isClicking;
    }
    in.cursorVisible =
        L::cursorVisible(t, state.project, cursor, sampleIndex, clickProgress, resolved);
    in.cursorAlpha = 1;
    in.cursorScale = style.cursorScale;
    in.clickAnimationProgress = clickProgress;
    if (resolved.webcamEnabled) {
        in.webcamFrame = loadWebcamFrame(t, state, pendingWebcam);
    }
    if (resolved.showKeyboardShortcuts) {
        in.activeShortcuts =
            KeyboardShortcutDisplayFilter::activeShortcuts(t, state.keyEvents, style);
    }
    in.subtitleText = L::activeSubtitle(t, state.captions, resolved.subtitlesEnabled);
    if (resolved.overlaysEnabled) {
        in.activeOverlays = L::activeOverlays(t, state.project);
    }
    in.activeTitleCards = L::activeTitleCards(t, state.project);
    in.zoomScale = transform.scale;
    in.cameraLayoutMode = L::activeCameraLayoutMode(t, state.project, resolved.webcamEnabled);
    return in;
}

PreviewCompositor::Drawing PreviewFrameComposer::prepare(double seconds,
                                                         const PreviewFrameState& state) {
    VideoRenderer::FrameInputs in = inputs(seconds, state);
    const ResolvedEffectSettings resolved = EffectSegmentResolver::resolve(state.project, seconds);
    return [in = std::move(in),
            style = PreviewFrameLookups::previewStyleConfig(resolved.style, state.mode),
            images = images_.get()] {
        // A renderer keeps its backdrop between frames; each drawing thread has its own. The
        // images of frames no longer held are composed into again, by whichever thread.
        thread_local VideoRenderer renderer;
        QImage frame = images->take(QSize(kWidth, kHeight), QImage::Format_ARGB32_Premultiplied);
        if (frame.isNull()) {
            return std::optional<QImage>();
        }
        renderer.renderFrame(in, style, frame);
        images->keep(frame);
        return std::optional<QImage>(frame);
    };
}

}  // namespace quillorbit
