/*
 * Puts each backend stream behind the one Stream interface, so that a recorder handles screen,
 * sound and camera alike. system() fills the three factories from one template, which starts a
 * backend and gives the wrapper ownership of it; end() is the way back.
 */
#include "recording/CaptureSources.h"

namespace quillorbit {

namespace {

template <class Backend>
class BackendStream final : public CaptureSources::Stream {
  public:
    explicit BackendStream(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}
    void stop(std::optional<qint64> atNs) override {
        // Settled at compile time for each backend: one whose stop() takes no moment is still
        // stopped, but `atNs` is then ignored.
        if constexpr (requires { backend_->stop(atNs); }) {
            backend_->stop(atNs);
        } else {
            backend_->stop();
        }
    }
    std::optional<QString> failure() const override { return backend_->failure(); }
    AudioStreamAccount account() const override {
        if constexpr (requires { backend_->account(); }) {
            return backend_->account();
        } else {
            return {};
        }
    }

  private:
    std::unique_ptr<Backend> backend_;
};

template <class Backend, class Config, class Handler>
std::unique_ptr<CaptureSources::Stream> startBackend(const Config& config, Handler handler) {
    return std::make_unique<BackendStream<Backend>>(Backend::start(config, std::move(handler)));
}

}  // namespace

CaptureSources::Ending CaptureSources::end(std::unique_ptr<Stream>& stream,
                                           std::optional<qint64> atNs) {
    if (!stream) {
        return {};
    }
    stream->stop(atNs);
    // Read between stop() and reset(): the account is final only after the stop, and both reads
    // need the stream alive.
    Ending ending{stream->failure(), stream->account()};
    stream.reset();
    return ending;
}

CaptureSources CaptureSources::system() {
    CaptureSources sources;
    sources.startScreen =
        &startBackend<ScreenStream, ScreenStreamConfig, ScreenStream::FrameHandler>;
    sources.startAudio =
        &startBackend<AudioCaptureStream, AudioCaptureConfig, AudioCaptureStream::ChunkHandler>;
    sources.startCamera =
        &startBackend<CameraStream, CameraStreamConfig, CameraStream::FrameHandler>;
    return sources;
}

}  // namespace quillorbit
