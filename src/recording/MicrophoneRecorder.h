#pragma once

#include "platform/base/Error.h"
#include "recording/CaptureSources.h"
#include "recording/DeviceTrackRecorder.h"
#include "recording/MediaDeviceCatalog.h"

namespace quillorbit {

class MicrophoneRecorderError : public Error {
  public:
    enum class Case { deviceUnavailable, configurationFailed, writerFailedToStart };
    explicit MicrophoneRecorderError(Case c);
    Case errorCase() const { return case_; }

  private:
    Case case_;
};

// Records one microphone (a PulseAudio source) into a mono 48 kHz AAC file (.m4a), starting at zero
// with its first sample, paused time cut out. The file is written fragmented: a fragment every
// second of sound and, besides, whatever was encoded every quarter of a second of wall time, each
// written out to the file as it is cut, so a process that dies keeps all but the sound still queued
// or being encoded and at most the last quarter of a second of encoding
// (MovieWriterOptions::realTime). Sound waits for the encoder in a queue of two seconds of it,
// whatever the size of the buffers the sound server delivers (RecordingQueueBounds), so only an
// encoder stalled for longer leaves sound out. Threads as for DeviceTrackRecorder; samples arrive
// on the sound stream's own thread (AudioCaptureStream).
// start() fails with deviceUnavailable when there is no microphone at all, or with the sound
// server's error.
class MicrophoneRecorder : public DeviceTrackRecorder {
  public:
    explicit MicrophoneRecorder(
        CaptureSources sources = CaptureSources::system(),
        MediaDeviceCatalog::Discoverer discover = &MediaDeviceCatalog::systemDiscovery);

    // The options of the file's writer (real-time, its queue bounded as above).
    static MovieWriterOptions audioFileSettings();
};

}  // namespace quillorbit
