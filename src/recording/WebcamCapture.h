#pragma once

#include "platform/base/Error.h"
#include "recording/CaptureSources.h"
#include "recording/DeviceTrackRecorder.h"
#include "recording/MediaDeviceCatalog.h"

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

// Records one camera into an H.264 QuickTime movie of 1280×720 at 8 Mbit/s, 30 frames per second
// nominal, a key frame every 30 frames, no frame reordering; the movie starts at zero with its
// first frame, paused time cut out, written fragmented: a fragment at every key frame and, besides,
// whatever was encoded every quarter of a second of wall time, each written out to the file as it
// is cut, so a process that dies keeps all but the frames still queued or being encoded, the last
// one encoded (written once the next gives its duration) and at most the last quarter of a second
// of encoding (MovieWriterOptions::realTime). A few frames wait for the encoder, within a second of
// the movie, whatever rate the camera keeps; an encoder that falls behind takes frames spread
// evenly over the movie (RecordingQueueBounds). Threads as for DeviceTrackRecorder; frames arrive
// on the camera's thread.
// start() fails with deviceUnavailable when there is no camera at all, or with the device's
// error.
class WebcamCapture : public DeviceTrackRecorder {
  public:
    explicit WebcamCapture(
        CaptureSources sources = CaptureSources::system(),
        MediaDeviceCatalog::Discoverer discover = &MediaDeviceCatalog::systemDiscovery);

    static MovieWriterOptions movieSettings();
};

}  // namespace quillorbit
