#pragma once

#include "platform/base/Error.h"
#include "recording/CaptureSources.h"
#include "recording/MediaDeviceCatalog.h"
#include "recording/SideTrackRecorder.h"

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
// about every second. Threads: start() and stop() run on the thread pool; pause() and resume()
// return at once; samples arrive on the sound server's thread; all state changes under one
// lock.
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
    // The file's URL when at least one sample was written and the file completed; else absent
    // and no file is left. Never fails.
    virtual QFuture<std::optional<QUrl>> stop();
    virtual void pause();
    virtual void resume();

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quillorbit
