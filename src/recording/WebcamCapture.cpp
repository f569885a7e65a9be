#include "recording/WebcamCapture.h"

#include "recording/BackgroundTask.h"

namespace quillorbit {

namespace {

QString webcamCaseName(WebcamError::Case c) {
    switch (c) {
        case WebcamError::Case::deviceUnavailable:
            return QStringLiteral("deviceUnavailable");
        case WebcamError::Case::configurationFailed:
            return QStringLiteral("configurationFailed");
        case WebcamError::Case::writerFailedToStart:
            return QStringLiteral("writerFailedToStart");
    }
    return {};
}

}  // namespace

WebcamError::WebcamError(Case c) : Error(webcamCaseName(c)), case_(c) {}

struct WebcamCapture::Shared {
    CaptureSources sources;
    MediaDeviceCatalog::Discoverer discover;
    SideTrackRecorder recorder;
};

WebcamCapture::WebcamCapture(CaptureSources sources, MediaDeviceCatalog::Discoverer discover)
    : shared_(std::make_shared<Shared>()) {
    shared_->sources = std::move(sources);
    shared_->discover = std::move(discover);
}

WebcamCapture::~WebcamCapture() = default;

MovieWriterOptions WebcamCapture::movieSettings() {
    VideoTrackOptions video;
    video.codec = VideoCodec::H264;
    video.width = 1280;
    video.height = 720;
    video.frameRate = 30;
    video.keyFrameInterval = 30;
    video.averageBitRate = 8'000'000;
    video.allowFrameReordering = false;
    MovieWriterOptions options;
    options.container = MovieContainer::QuickTime;
    options.video = video;
    options.realTime = true;
    return options;
}

QFuture<void> WebcamCapture::start(const QUrl& outputURL,
                                   const std::optional<CaptureDevice>& device) {
    return runInBackground([shared = shared_, outputURL, device] {
        const std::optional<CaptureDevice> chosen =
            device ? device
                   : MediaDeviceCatalog::device(std::nullopt, CaptureMediaType::Video,
                                                shared->discover);
        if (!chosen) {
            throw WebcamError(WebcamError::Case::deviceUnavailable);
        }
        SideTrackRecorder* recorder = &shared->recorder;
        shared->recorder.start(outputURL, movieSettings(), [&] {
            CameraStreamConfig config;
            config.nodePath = chosen->nodePath;
            config.requestedSize = QSize(1280, 720);
            config.frameSize = QSize(1280, 720);
            config.framesPerSecond = 30;
            return shared->sources.startCamera(config, [recorder](const CameraFrame& frame) {
                recorder->appendVideo(frame.image, frame.timeNs, frame.durationNs);
            });
        });
    });
}

QFuture<std::optional<QUrl>> WebcamCapture::stop() {
    return runInBackground([shared = shared_] { return shared->recorder.stop(); });
}

void WebcamCapture::pause() {
    shared_->recorder.pause();
}

void WebcamCapture::resume() {
    shared_->recorder.resume();
}

}  // namespace quillorbit
