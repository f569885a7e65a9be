#pragma once

#include "recording/CaptureSources.h"
#include "recording/MediaDeviceCatalog.h"
#include "recording/RecordedFile.h"
#include "recording/SideTrackRecorder.h"

#include <QFuture>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// One capture device recorded into one file: the part the microphone and webcam recorders
// share. The device is resolved and the stream started and stopped on the thread pool;
// pause() and resume() return at once. Samples arrive on the stream's thread and go into one
// SideTrackRecorder.
class DeviceTrackRecorder {
  public:
    struct Kind {
        CaptureMediaType mediaType = CaptureMediaType::Audio;
        // Names the track in the problems its stop reports ("Microphone").
        QString trackName;
        MovieWriterOptions writerOptions;
        // Thrown when there is no device at all.
        std::function<void()> throwDeviceUnavailable;
        // Starts the device's stream, which hands its samples to `recorder`.
        std::function<std::unique_ptr<CaptureSources::Stream>(const CaptureSources& sources,
                                                              const CaptureDevice& device,
                                                              SideTrackRecorder& recorder)>
            startStream;
    };

    DeviceTrackRecorder(Kind kind, CaptureSources sources, MediaDeviceCatalog::Discoverer discover);
    ~DeviceTrackRecorder();
    DeviceTrackRecorder(const DeviceTrackRecorder&) = delete;
    DeviceTrackRecorder& operator=(const DeviceTrackRecorder&) = delete;

    // Ends a recording in progress (removing its file), removes a file at `outputURL` and
    // records `device` (absent: the default device), from the start or, with `paused`, from
    // the first resume(). The future finishes once the stream records, or carries the kind's
    // deviceUnavailable error or the backend's error.
    QFuture<void> start(const QUrl& outputURL, const std::optional<CaptureDevice>& device,
                        bool paused = false);
    // Ends the track at the recording's stop `atNs` (absent: now): the file when at least one
    // sample was written and the file completed (else no file is left), with the problems met,
    // each prefixed by the track's name. Never fails.
    QFuture<RecordedFile> stop(std::optional<qint64> atNs = std::nullopt);
    // Marks at a moment of the capture clock (absent: now); see SideTrackRecorder.
    void pause(std::optional<qint64> atNs = std::nullopt);
    void resume(std::optional<qint64> atNs = std::nullopt);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quillorbit
