#include "platform/audio/AudioCaptureStream.h"

#include "platform/audio/AudioBackendError.h"
#include "platform/audio/AudioChunkClock.h"
#include "platform/audio/PulseMainloop.h"
#include "platform/base/ExceptionBoundary.h"
#include "platform/base/SteadyClock.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillorbit {

namespace {

// The most sound that waits for a handler slower than real time; what comes beyond it is left
// out, a gap in the times of the chunks that follow.
constexpr qint64 kMostQueuedNs = 10'000'000'000;
// How long stop() keeps handing the sound still queued to the handler before it leaves the rest
// out.
constexpr auto kMostDrainTime = std::chrono::milliseconds(500);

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
        frameBytes_ = pa_frame_size(&spec);
        pa_stream_set_state_callback(stream_.get(), &Impl::onState, this);
        pa_stream_set_read_callback(stream_.get(), &Impl::onRead, this);

        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10'000, &spec));
        const QByteArray source = config_.sourceName.toUtf8();
        // The server's timing information, kept up to date and interpolated, tells when each
        // chunk was recorded (see take()).
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
        if (pa_stream_connect_record(stream_.get(), source.isEmpty() ? nullptr : source.constData(),
                                     &attr, flags) < 0) {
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
        // The first chunk's time needs the server's timing information.
        std::unique_ptr<pa_operation, void (*)(pa_operation*)> update(
            pa_stream_update_timing_info(stream_.get(), &Impl::onTimingUpdate, this),
            &pa_operation_unref);
        while (update && pa_operation_get_state(update.get()) == PA_OPERATION_RUNNING) {
            loop_->wait();
        }
        if (const char* name = pa_stream_get_device_name(stream_.get())) {
            sourceName_ = QString::fromUtf8(name);
        }
        {
            std::lock_guard queueLock(queueMutex_);
            delivery_ = Delivery::Running;
        }
        deliveryThread_ = std::thread([this] { deliverQueued(); });
        running_ = true;
    }

    void stop() {
        if (!loop_) {
            return;
        }
        // The handler's thread first: it hands over what was read before the stop, for half a
        // second at most, and leaves out (and counts) what it could not get to by then.
        {
            std::lock_guard queueLock(queueMutex_);
            if (delivery_ == Delivery::Running) {
                delivery_ = Delivery::Draining;
                drainUntil_ = std::chrono::steady_clock::now() + kMostDrainTime;
            }
        }
        queueChanged_.notify_all();
        if (deliveryThread_.joinable()) {
            deliveryThread_.join();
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

    qint64 leftOutFrames() const {
        std::lock_guard queueLock(queueMutex_);
        return leftOutFrames_;
    }

  private:
    enum class Delivery { Idle, Running, Draining, Ended };

    // A chunk read from the server, waiting for the handler.
    struct Queued {
        qint64 timeNs = 0;
        qint64 frameCount = 0;
        std::vector<float> samples;
    };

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

    static void onTimingUpdate(pa_stream*, int, void* userdata) {
        static_cast<Impl*>(userdata)->loop_->signal();
    }

    // Reads what was readable when it began. The client thread only times and queues the sound
    // and never runs the handler: with the server's sound waiting, the library reads it all in one
    // pass of the thread's loop, which no call of stop() could interrupt.
    static void onRead(pa_stream* s, size_t, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        size_t left = pa_stream_readable_size(s);
        if (left == static_cast<size_t>(-1)) {
            return;
        }
        while (left > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            catchAtBoundary([&] { self->take(s, data, bytes); },
                            [self](const QString& m) { self->failDelivery(m); });
            pa_stream_drop(s);
            left -= std::min(left, bytes);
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
        std::lock_guard queueLock(queueMutex_);
        endDeliveryLocked();
    }

    // Times a chunk (or a hole the server reported) on the sample frames read before it, with
    // the server's latency, interpolated to now, as its account of when the first sample was
    // recorded; then queues the chunk for the handler.
    void take(pa_stream* s, const void* data, size_t bytes) {
        const qint64 frames = static_cast<qint64>(bytes / frameBytes_);
        const qint64 now = steadyNanoseconds();
        pa_usec_t latency = 0;
        int negative = 0;
        std::optional<qint64> recorded;
        if (pa_stream_get_latency(s, &latency, &negative) == 0) {
            const qint64 latencyNs = static_cast<qint64>(latency) * 1000;
            recorded = negative ? now + latencyNs : now - latencyNs;
        }
        const qint64 rate = config_.sampleRate;
        const qint64 timeNs =
            clock_.timeBlock(frames, recorded, now - frames * 1'000'000'000 / rate);
        if (!data) {
            return;  // a hole in the stream: time moves on, nothing is delivered
        }
        const auto* samples = static_cast<const float*>(data);
        Queued chunk{timeNs, frames,
                     std::vector<float>(samples, samples + frames * config_.channelCount)};
        {
            std::lock_guard queueLock(queueMutex_);
            if (delivery_ != Delivery::Running) {
                return;  // read after stop() began: not part of the recording
            }
            if ((queuedFrames_ + frames) * 1'000'000'000 / rate > kMostQueuedNs) {
                leftOutFrames_ += frames;
                return;
            }
            queuedFrames_ += frames;
            queue_.push_back(std::move(chunk));
        }
        queueChanged_.notify_one();
    }

    // The handler's thread: hands the queued chunks over one at a time, in order, until the
    // stream fails or stop() has drained the queue (or given up on it).
    void deliverQueued() {
        std::unique_lock queueLock(queueMutex_);
        for (;;) {
            queueChanged_.wait(
                queueLock, [this] { return delivery_ != Delivery::Running || !queue_.empty(); });
            if (delivery_ == Delivery::Ended ||
                (delivery_ == Delivery::Draining &&
                 (queue_.empty() || std::chrono::steady_clock::now() >= drainUntil_))) {
                leftOutFrames_ += queuedFrames_;
                endDeliveryLocked();
                return;
            }
            const Queued next = std::move(queue_.front());
            queue_.pop_front();
            queuedFrames_ -= next.frameCount;
            queueLock.unlock();
            AudioChunk chunk;
            chunk.interleaved = next.samples;
            chunk.frameCount = next.frameCount;
            chunk.channelCount = config_.channelCount;
            chunk.sampleRate = config_.sampleRate;
            chunk.timeNs = next.timeNs;
            bool failed = false;
            catchAtBoundary([&] { handler_(chunk); },
                            [&](const QString& m) {
                                setFailure(m);
                                failed = true;
                            });
            queueLock.lock();
            if (failed) {
                endDeliveryLocked();
            }
        }
    }

    // Queue lock held. Nothing more is queued or handed over.
    void endDeliveryLocked() {
        delivery_ = Delivery::Ended;
        queue_.clear();
        queuedFrames_ = 0;
    }

    const AudioCaptureConfig config_;
    ChunkHandler handler_;  // called on deliveryThread_ only
    std::unique_ptr<PulseMainloop> loop_;
    // Guarded by the mainloop lock (client thread or a holder of Lock):
    PulseStream stream_;
    size_t frameBytes_ = 1;
    bool running_ = false;
    AudioChunkClock clock_{config_.sampleRate};
    QString sourceName_;  // written before start() returns, read-only afterwards

    std::thread deliveryThread_;  // started by start(), joined by stop()
    mutable std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    // Guarded by queueMutex_:
    std::deque<Queued> queue_;
    qint64 queuedFrames_ = 0;
    qint64 leftOutFrames_ = 0;
    Delivery delivery_ = Delivery::Idle;
    std::chrono::steady_clock::time_point drainUntil_;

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

qint64 AudioCaptureStream::leftOutFrames() const {
    return impl_->leftOutFrames();
}

}  // namespace quillorbit
