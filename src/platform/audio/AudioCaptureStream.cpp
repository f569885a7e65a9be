#include "platform/audio/AudioCaptureStream.h"

#include "platform/audio/AudioBackendError.h"
#include "platform/audio/PulseMainloop.h"
#include "platform/base/ExceptionBoundary.h"
#include "platform/base/SteadyClock.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace quillorbit {

namespace {

constexpr qint64 kResyncNs = 250'000'000;

}  // namespace

class AudioCaptureStream::Impl {
  public:
    Impl(const AudioCaptureConfig& config, ChunkHandler handler)
        : config_(config), handler_(std::move(handler)) {}

    ~Impl() { stop(); }

    void start() {
        loop_ = PulseMainloop::connect(config_.serverName, config_.streamName);
        PulseMainloop::Lock lock(*loop_);

        stream_ =
            loop_->newFloatStream(config_.streamName, static_cast<uint32_t>(config_.sampleRate),
                                  static_cast<uint8_t>(config_.channelCount));
        const pa_sample_spec& spec = *pa_stream_get_sample_spec(stream_.get());
        pa_stream_set_state_callback(stream_.get(), &Impl::onState, this);
        pa_stream_set_read_callback(stream_.get(), &Impl::onRead, this);

        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10'000, &spec));
        const QByteArray source = config_.sourceName.toUtf8();
        if (pa_stream_connect_record(stream_.get(), source.isEmpty() ? nullptr : source.constData(),
                                     &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            throw AudioBackendError(QStringLiteral("streamFailed"), loop_->lastError());
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_.get());
            if (state == PA_STREAM_READY) {
                break;
            }
            if (!PA_STREAM_IS_GOOD(state)) {
                throw AudioBackendError(QStringLiteral("streamFailed"), loop_->lastError());
            }
            loop_->wait();
        }
        frameBytes_ = pa_frame_size(&spec);
        if (const char* name = pa_stream_get_device_name(stream_.get())) {
            sourceName_ = QString::fromUtf8(name);
        }
        running_ = true;
    }

    void stop() {
        if (!loop_) {
            return;
        }
        {
            PulseMainloop::Lock lock(*loop_);
            running_ = false;
            if (stream_) {
                pa_stream_set_read_callback(stream_.get(), nullptr, nullptr);
                pa_stream_set_state_callback(stream_.get(), nullptr, nullptr);
                pa_stream_disconnect(stream_.get());
                stream_.reset();
            }
        }
        loop_.reset();  // stops the client thread
    }

    std::optional<QString> failure() const {
        std::lock_guard lock(failureMutex_);
        return failure_;
    }

    QString sourceName() const { return sourceName_; }

  private:
    // The callbacks run on the client thread inside the C library: nothing may unwind out of
    // them. A failure ends delivery and becomes the stream's failure.
    static void onState(pa_stream* s, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        catchAtBoundary(
            [&] {
                const pa_stream_state_t state = pa_stream_get_state(s);
                if (self->running_ && !PA_STREAM_IS_GOOD(state)) {
                    self->setFailure(self->loop_->lastError());
                }
            },
            [self](const QString& m) { self->failDelivery(m); });
        self->loop_->signal();
    }

    static void onRead(pa_stream* s, size_t, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0) {
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            catchAtBoundary([&] { self->deliver(data, bytes, pa_stream_readable_size(s) - bytes); },
                            [self](const QString& m) { self->failDelivery(m); });
            pa_stream_drop(s);
        }
    }

    void setFailure(const QString& message) {
        std::lock_guard lock(failureMutex_);
        failure_ = message;
    }

    // Client thread, mainloop lock held: no further chunk reaches the handler.
    void failDelivery(const QString& message) {
        running_ = false;
        setFailure(message);
    }

    // Times a chunk: consecutive chunks are placed back to back on the sample count from an
    // anchor; the anchor is taken afresh when arrival times drift from it by more than 250 ms
    // (a gap in the stream); scheduling jitter below that never moves the samples.
    void deliver(const void* data, size_t bytes, size_t bytesStillQueued) {
        const qint64 frames = static_cast<qint64>(bytes / frameBytes_);
        const qint64 queued = static_cast<qint64>(bytesStillQueued / frameBytes_);
        const qint64 rate = config_.sampleRate;
        const qint64 arrival = steadyNanoseconds() - (frames + queued) * 1'000'000'000 / rate;
        qint64 expected = anchorNs_ + framesSinceAnchor_ * 1'000'000'000 / rate;
        if (!anchored_ || std::llabs(arrival - expected) > kResyncNs) {
            anchored_ = true;
            anchorNs_ = arrival;
            framesSinceAnchor_ = 0;
            expected = arrival;
        }
        framesSinceAnchor_ += frames;
        if (!data || !running_) {
            return;  // a hole in the stream: time moves on, nothing is delivered
        }
        AudioChunk chunk;
        chunk.interleaved = std::span<const float>(
            static_cast<const float*>(data), static_cast<size_t>(frames) * config_.channelCount);
        chunk.frameCount = frames;
        chunk.channelCount = config_.channelCount;
        chunk.sampleRate = config_.sampleRate;
        chunk.timeNs = expected;
        handler_(chunk);
    }

    const AudioCaptureConfig config_;
    ChunkHandler handler_;
    std::unique_ptr<PulseMainloop> loop_;
    // Everything below: guarded by the mainloop lock (client thread or a holder of Lock).
    PulseStream stream_;
    size_t frameBytes_ = 1;
    bool running_ = false;
    bool anchored_ = false;
    qint64 anchorNs_ = 0;
    qint64 framesSinceAnchor_ = 0;
    QString sourceName_;  // written before start() returns, read-only afterwards

    mutable std::mutex failureMutex_;
    std::optional<QString> failure_;  // guarded by failureMutex_
};

AudioCaptureStream::AudioCaptureStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioCaptureStream::~AudioCaptureStream() = default;

std::unique_ptr<AudioCaptureStream> AudioCaptureStream::start(const AudioCaptureConfig& config,
                                                              ChunkHandler handler) {
    auto impl = std::make_unique<Impl>(config, std::move(handler));
    impl->start();
    return std::unique_ptr<AudioCaptureStream>(new AudioCaptureStream(std::move(impl)));
}

void AudioCaptureStream::stop() {
    impl_->stop();
}

std::optional<QString> AudioCaptureStream::failure() const {
    return impl_->failure();
}

QString AudioCaptureStream::sourceName() const {
    return impl_->sourceName();
}

}  // namespace quillorbit
