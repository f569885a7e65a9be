/*
 * Gathers the pictures for a preview frame and returns a drawing that composes them later. The
 * source and webcam pictures are cached by grid time, one of each, and these caches have no lock,
 * so preparing must stay one call at a time. When both movies need decoding, the webcam's is read
 * on a worker thread while the source is read on the calling one. A drawing owns its inputs and
 * style but borrows the image recycler, so it must not outlive the composer.
 */
#include "editor/PreviewFrameComposer.h"

#include "editor/PreviewFrameLookups.h"
#include "processing/render/ImageRecycler.h"

#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

namespace quillorbit {

namespace {

// Composed frames that may still be held at once: the preview session caches 16, a few more are
// drawn or on their way to the window.
constexpr int kHeldFrames = 24;

}  // namespace

PreviewFrameComposer::PreviewFrameComposer()
    : images_(std::make_unique<ImageRecycler>(kHeldFrames)) {
    // One thread, so the worker never runs two webcam reads at once.
    webcamWorker_.setMaxThreadCount(1);
}

PreviewFrameComposer::~PreviewFrameComposer() = default;

void PreviewFrameComposer::setReaders(VideoFrameReader* source, VideoFrameReader* webcam) {
    sourceReader_ = source;
    webcamReader_ = webcam;
    // The caches know only times, not readers, so a picture of the old movie would otherwise be
    // taken for one of the new.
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
    // Different times that fall on the same grid time share one picture.
    if (cachedSourceFrameTime_ == t && !cachedSourceFrame_.isNull()) {
        return cachedSourceFrame_;
    }
    QImage image = sourceReader_ ? sourceReader_->frameAt(t) : QImage();
    if (image.isNull()) {
        image = RenderTracks::greyPicture(state.tracks.sourceSize);
    }
    cachedSourceFrameTime_ = t;
    cachedSourceFrame_ = image;
    return image;
}

bool PreviewFrameComposer::webcamNeedsReading(double seconds,
                                              const PreviewFrameState& state) const {
    // A failed read is not retried at the same time.
    return state.tracks.project.webcamEnabled && webcamReader_ &&
           cachedWebcamFrameTime_ != PreviewFrameLookups::gridTime(seconds, state.mode);
}

std::optional<QImage> PreviewFrameComposer::loadWebcamFrame(double seconds,
                                                            const PreviewFrameState& state,
                                                            QFuture<QImage>& pending) {
    const double t = PreviewFrameLookups::gridTime(seconds, state.mode);
    // Reached with a picture already looked up for this time, which may be none after a failed
    // read, or with the webcam off or without a reader.
    if (!webcamNeedsReading(seconds, state)) {
        return cachedWebcamFrameTime_ == t ? cachedWebcamFrame_ : std::nullopt;
    }
    // Waits for the worker's read if one was started; otherwise reads on this thread.
    const QImage image = pending.isValid() ? pending.result() : webcamReader_->frameAt(t);
    cachedWebcamFrameTime_ = t;
    cachedWebcamFrame_ = image.isNull() ? std::nullopt : std::optional<QImage>(image);
    return cachedWebcamFrame_;
}

VideoRenderer::FrameInputs PreviewFrameComposer::inputs(double t, const PreviewFrameState& state) {
    const RenderTracks& tracks = state.tracks;
    const bool webcamShown = tracks.webcamWanted(t);
    // Two reads decode two movies: the webcam's runs on the worker meanwhile.
    QFuture<QImage> pendingWebcam;
    // Should loading the source picture throw, the worker must still be done with the webcam
    // reader before this call ends. Declared after the future, the guard runs before the future is
    // destroyed.
    const auto waitForWebcam = qScopeGuard([&pendingWebcam] {
        if (pendingWebcam.isValid()) {
            pendingWebcam.waitForFinished();
        }
    });
    const double gridTime = PreviewFrameLookups::gridTime(t, state.mode);
    // The worker is used only when both pictures must be read; with the source cached there is
    // nothing to do meanwhile, and loadWebcamFrame() reads directly.
    if (webcamShown && webcamNeedsReading(t, state) && sourceReader_ &&
        cachedSourceFrameTime_ != gridTime) {
        pendingWebcam = QtConcurrent::run(&webcamWorker_, [reader = webcamReader_, gridTime] {
            return reader->frameAt(gridTime);
        });
    }
    RenderTracks::Pictures pictures;
    pictures.source = loadSourceFrame(t, state);
    if (webcamShown) {
        pictures.webcam = loadWebcamFrame(t, state, pendingWebcam);
    }
    return tracks.inputsAt(t, std::move(pictures));
}

PreviewCompositor::Drawing PreviewFrameComposer::prepare(double seconds,
                                                         const PreviewFrameState& state) {
    VideoRenderer::FrameInputs in = inputs(seconds, state);
    // The state is borrowed for this call only, so the style is worked out now and held by value,
    // not looked up when the drawing runs.
    return [in = std::move(in),
            style =
                PreviewFrameLookups::previewStyleConfig(state.tracks.styleAt(seconds), state.mode),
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
