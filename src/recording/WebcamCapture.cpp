/*
 * Supplies what the shared device recorder needs to record a camera: the movie's settings, the
 * error for a missing device and a function that starts the stream and feeds its frames to the
 * recorder. The recording itself runs in DeviceTrackRecorder, which gets all this once, at
 * construction.
 */
#include "recording/WebcamCapture.h"

#include "model/JsonReader.h"
#include "recording/RecordingQueueBounds.h"

namespace quillorbit {

namespace {

using WebcamCase = WebcamError::Case;

// enumName() looks the error text up here, so a new case needs its row too.
constexpr EnumName<WebcamCase> kWebcamCases[] = {
    {WebcamCase::deviceUnavailable, "deviceUnavailable"},
    {WebcamCase::configurationFailed, "configurationFailed"},
    {WebcamCase::writerFailedToStart, "writerFailedToStart"},
};

DeviceTrackRecorder::Kind webcamTrack() {
    DeviceTrackRecorder::Kind kind;
    kind.mediaType = CaptureMediaType::Video;
    kind.trackName = QStringLiteral("Webcam");
    kind.writerOptions = WebcamCapture::movieSettings();
    kind.throwDeviceUnavailable = [] { throw WebcamError(WebcamCase::deviceUnavailable); };
    kind.startStream = [](const CaptureSources& sources, const CaptureDevice& device,
                          SideTrackRecorder& recorder) {
        CameraStreamConfig config;
        config.nodePath = device.nodePath;
        // The same 1280×720 at 30 frames as in movieSettings(); change both places together.
        config.requestedSize = QSize(1280, 720);
        config.frameSize = QSize(1280, 720);
        config.framesPerSecond = 30;
        // The callback keeps a reference to the recorder, which must therefore outlive the stream.
        return sources.startCamera(config, [&recorder](const CameraFrame& frame) {
            recorder.appendVideo(frame.image, frame.timeNs);
        });
    };
    return kind;
}

}  // namespace

WebcamError::WebcamError(Case c) : Error(enumName<Case>(kWebcamCases, c)), case_(c) {}

WebcamCapture::WebcamCapture(CaptureSources sources, MediaDeviceCatalog::Discoverer discover)
    : DeviceTrackRecorder(webcamTrack(), std::move(sources), std::move(discover)) {}

MovieWriterOptions WebcamCapture::movieSettings() {
    VideoTrackOptions video;
    video.codec = VideoCodec::h264;
    video.width = 1280;
    video.height = 720;
    video.frameRate = 30;
    // Counted in frames: at 30 frames per second, one key frame a second.
    video.keyFrameInterval = 30;
    video.averageBitRate = 8'000'000;
    video.allowFrameReordering = false;
    MovieWriterOptions options;
    options.container = MovieContainer::QuickTime;
    // Copied here, so a field set on `video` after this line would not reach the options.
    options.video = video;
    options.realTime = true;
    // A few frames within a second, whatever rate the camera keeps (RecordingQueueBounds).
    RecordingQueueBounds::apply(options);
    return options;
}

}  // namespace quillorbit
