#pragma once

#include "platform/base/Error.h"
#include "recording/CaptureSources.h"
#include "recording/DeviceTrackRecorder.h"
#include "recording/MediaDeviceCatalog.h"
#include "recording/RecordedFile.h"

#include <QFuture>
#include <QUrl>

#include <optional>

namespace quillorbit {

// Webcam failures carry no message of their own; they show their case name.
class WebcamError : public Error {
  public:
    enum class Case { deviceUnavailable, configurationFailed, writerFailedToStart };
    explicit WebcamError(Case c);
    Case errorCase() const { return case_; }

  private:
    Case case_;
};

// Records one camera into an H.264 QuickTime movie of 1280×720 at 8 Mbit/s, 30 frames per
// second nominal, a key frame every 30 frames, no frame reordering; the movie starts at zero
// with its first frame, paused time cut out, written fragmented and flushed about every
// second. Threads as for DeviceTrackRecorder; frames arrive on the camera's thread.
class WebcamCapture {
  public:
    explicit WebcamCapture(
        CaptureSources sources = CaptureSources::system(),
        MediaDeviceCatalog::Discoverer discover = &MediaDeviceCatalog::systemDiscovery);
    virtual ~WebcamCapture();
    WebcamCapture(const WebcamCapture&) = delete;
    WebcamCapture& operator=(const WebcamCapture&) = delete;

    virtual QFuture<void> start(const QUrl& outputURL, const std::optional<CaptureDevice>& device);
    virtual QFuture<RecordedFile> stop();
    virtual void pause();
    virtual void resume();

    static MovieWriterOptions movieSettings();

  private:
    DeviceTrackRecorder track_;
};

}  // namespace quillorbit
