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

class MicrophoneRecorderError : public Error {
  public:
    enum class Case { deviceUnavailable, configurationFailed, writerFailedToStart };
    explicit MicrophoneRecorderError(Case c);
    Case errorCase() const { return case_; }

  private:
    Case case_;
};

// Records one microphone (a PulseAudio source) into a mono 48 kHz AAC file (.m4a), starting at
// zero with its first sample, paused time cut out. The file is written fragmented and flushed
// about every second. Threads as for DeviceTrackRecorder; samples arrive on the sound server's
// thread.
class MicrophoneRecorder {
  public:
    explicit MicrophoneRecorder(
        CaptureSources sources = CaptureSources::system(),
        MediaDeviceCatalog::Discoverer discover = &MediaDeviceCatalog::systemDiscovery);
    virtual ~MicrophoneRecorder();
    MicrophoneRecorder(const MicrophoneRecorder&) = delete;
    MicrophoneRecorder& operator=(const MicrophoneRecorder&) = delete;

    // Ends a recording in progress (removing its file), removes a file at `outputURL` and
    // starts recording `device` (absent: the default microphone). The future finishes once the
    // stream records, or carries deviceUnavailable or the sound server's error.
    virtual QFuture<void> start(const QUrl& outputURL, const std::optional<CaptureDevice>& device);
    // The file when at least one sample was written and the file completed (else no file is
    // left), with the problems met while recording. Never fails.
    virtual QFuture<RecordedFile> stop();
    virtual void pause();
    virtual void resume();

  private:
    DeviceTrackRecorder track_;
};

}  // namespace quillorbit
