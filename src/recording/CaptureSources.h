#pragma once

#include "platform/audio/AudioCaptureStream.h"
#include "platform/capture/CameraStream.h"
#include "platform/capture/ScreenStream.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// The capture services a recorder starts, injected so the recorders run on fakes in tests.
// Each factory starts a stream that calls the handler on a thread of its own until the
// returned stream is stopped, and throws the backend's error when it cannot start.
struct CaptureSources {
    class Stream {
      public:
        virtual ~Stream() = default;
        // Ends the stream; no handler call runs after it returns. `atNs` is the recording's stop
        // on the capture clock (absent: now): a sound stream hands over what was recorded before
        // it and counts what it could not. Never throws.
        virtual void stop(std::optional<qint64> atNs) = 0;
        // Why the stream ended on its own, if it did.
        virtual std::optional<QString> failure() const = 0;
        // What a sound stream could not give its handler; final once stop() returned. Streams
        // of pictures leave out nothing.
        virtual AudioStreamAccount account() const { return {}; }
    };

    std::function<std::unique_ptr<Stream>(const ScreenStreamConfig&, ScreenStream::FrameHandler)>
        startScreen;
    std::function<std::unique_ptr<Stream>(const AudioCaptureConfig&,
                                          AudioCaptureStream::ChunkHandler)>
        startAudio;
    std::function<std::unique_ptr<Stream>(const CameraStreamConfig&, CameraStream::FrameHandler)>
        startCamera;

    // The X11, PulseAudio and V4L2 backends.
    static CaptureSources system();

    // What a stream left when it ended.
    struct Ending {
        std::optional<QString> failure;  // why it had ended on its own, if it had
        AudioStreamAccount sound;        // Stream::account()
    };

    // The one way a recorder ends a stream: stops it at the recording's stop `atNs` (no handler
    // call runs afterwards), releases it and returns how it ended. Nothing when `stream` is
    // empty. Never throws.
    static Ending end(std::unique_ptr<Stream>& stream, std::optional<qint64> atNs);
};

}  // namespace quillorbit
