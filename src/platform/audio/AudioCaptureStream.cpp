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
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillorbit {

namespace {

// The most sound that waits for a handler slower than real time; what comes beyond it is left
// out, a gap in the times of the chunks that follow.
constexpr qint64 kCaptureStreamMostQueuedNs = 10'000'000'000;
// How long stop() spends handing over the sound recorded before it was called.
constexpr auto kCaptureStreamMostStopTime = std::chrono::milliseconds(500);
// A handler that is behind gets the blocks waiting for it that follow each other without a gap
// as one chunk of at most this long, so that its cost per call does not keep it behind (a
// low-latency player makes the server deliver blocks of a fraction of a millisecond).
constexpr qint64 kCaptureStreamMostJoinedNs = 100'000'000;
// The source name that records the default sink's monitor.
constexpr char kCaptureStreamDefaultMonitor[] = "@DEFAULT_MONITOR@";

}  // namespace

class AudioCaptureStream::Impl {
  public:
    Impl(const AudioCaptureConfig& config, ChunkHandler handler)
        : config_(config),
          handler_(std::move(handler)),
          followsDefaultSink_(config.sourceName == QLatin1String(kCaptureStreamDefaultMonitor)) {}

    ~Impl() { stop(std::nullopt); }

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
        pa_stream_set_suspended_callback(stream_.get(), &Impl::onSuspended, this);
        pa_stream_set_moved_callback(stream_.get(), &Impl::onMoved, this);

        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10'000, &spec));
        const QByteArray source = config_.sourceName.toUtf8();
        // The server's timing information, kept up to date and interpolated, tells when each
        // chunk was recorded (see take()). The stream stays on its device: when the device goes,
        // the server kills the stream instead of moving it to another.
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                           PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_DONT_MOVE);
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
        waitFor(pa_stream_update_timing_info(stream_.get(), &Impl::onOperationDone, this));
        if (const char* name = pa_stream_get_device_name(stream_.get())) {
            sourceName_ = QString::fromUtf8(name);
        }
        sourceDescription_ = sourceName_;
        waitFor(pa_context_get_source_info_by_index(loop_->context(),
                                                    pa_stream_get_device_index(stream_.get()),
                                                    &Impl::onSourceInfo, this));
        if (pa_stream_get_state(stream_.get()) != PA_STREAM_READY) {
            throw AudioBackendError(QStringLiteral("streamFailed"), loop_->lastError());
        }
        if (pa_stream_is_suspended(stream_.get()) == 1) {
            std::lock_guard stateLock(mutex_);
            setSuspendedLocked(true, steadyNanoseconds());
        }
        if (followsDefaultSink_) {
            pa_context_set_subscribe_callback(loop_->context(), &Impl::onServerEvent, this);
            waitFor(pa_context_subscribe(loop_->context(), PA_SUBSCRIPTION_MASK_SERVER,
                                         &Impl::onSubscribed, this));
        }
        {
            std::lock_guard stateLock(mutex_);
            phase_ = Phase::Running;
        }
        deliveryThread_ = std::thread([this] { deliverQueued(); });
        running_ = true;
        if (followsDefaultSink_) {
            checkDefaultSink();  // the default may have changed while the stream connected
        }
    }

    void stop(std::optional<qint64> atNs) {
        if (!loop_) {
            return;
        }
        // The delivery thread first: it hands over the sound recorded before the stop's moment,
        // for half a second at most, and counts what it could not hand over by then.
        {
            std::lock_guard stateLock(mutex_);
            if (phase_ == Phase::Running) {
                phase_ = Phase::Stopping;
                const qint64 now = steadyNanoseconds();
                stopAtNs_ = std::min(atNs.value_or(now), now);
                stopUntil_ = std::chrono::steady_clock::now() + kCaptureStreamMostStopTime;
                if (readEndNs_ && *readEndNs_ >= *stopAtNs_) {
                    readPastStop_ = true;
                }
            }
        }
        // The sound held back for the clock to settle is timed now, on the accounts so far, and
        // queued when recorded before the moment.
        {
            PulseMainloop::Lock lock(*loop_);
            if (running_) {
                catchAtBoundary(
                    [&] {
                        clock_.settleNow();
                        queueHeld();
                    },
                    [this](const QString& m) { failDelivery(m); });
            }
        }
        changed_.notify_all();
        if (deliveryThread_.joinable()) {
            deliveryThread_.join();
        }
        {
            PulseMainloop::Lock lock(*loop_);
            running_ = false;
            if (followsDefaultSink_) {
                pa_context_set_subscribe_callback(loop_->context(), nullptr, nullptr);
            }
            if (stream_) {
                clearStreamCallbacks();
                pa_stream_disconnect(stream_.get());
                stream_.reset();
            }
        }
        loop_.reset();  // stops the client thread; pending operations are cancelled
    }

    std::optional<QString> failure() const {
        std::lock_guard stateLock(mutex_);
        return failure_;
    }

    QString sourceName() const { return sourceName_; }

    AudioStreamAccount account() const {
        std::lock_guard stateLock(mutex_);
        AudioStreamAccount account = account_;
        if (suspendedSinceNs_) {
            account.suspendedNs +=
                std::max<qint64>(0, stopAtNs_.value_or(steadyNanoseconds()) - *suspendedSinceNs_);
        }
        return account;
    }

  private:
    // Running: chunks are queued and handed over. Stopping: stop() was called; chunks recorded
    // before the stop's moment are still queued and handed over. Ended: nothing more is handed
    // over.
    enum class Phase { Idle, Running, Stopping, Ended };

    // A chunk read from the server, held back until the clock has settled its time: its
    // position in the stream (AudioChunkClock::add()).
    struct Held {
        qint64 position = 0;
        qint64 frameCount = 0;
        std::vector<float> samples;
    };

    // A chunk read from the server and timed, waiting for the handler.
    struct Queued {
        qint64 timeNs = 0;
        qint64 frameCount = 0;
        std::vector<float> samples;
    };

    // Waits for an operation started on the client thread (with the mainloop lock held) to end;
    // its callback signals.
    void waitFor(pa_operation* operation) {
        std::unique_ptr<pa_operation, void (*)(pa_operation*)> owned(operation,
                                                                     &pa_operation_unref);
        while (owned && pa_operation_get_state(owned.get()) == PA_OPERATION_RUNNING) {
            loop_->wait();
        }
    }

    // Mainloop lock held.
    void clearStreamCallbacks() {
        pa_stream_set_read_callback(stream_.get(), nullptr, nullptr);
        pa_stream_set_state_callback(stream_.get(), nullptr, nullptr);
        pa_stream_set_suspended_callback(stream_.get(), nullptr, nullptr);
        pa_stream_set_moved_callback(stream_.get(), nullptr, nullptr);
    }

    QString sourceWords() const {
        return sourceDescription_.isEmpty() ? sourceName_ : sourceDescription_;
    }

    // The callbacks run on the client thread inside the C library with the mainloop lock held:
    // nothing may unwind out of them. A failure ends the stream and becomes its failure.
    static void onState(pa_stream* s, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        catchAtBoundary(
            [&] {
                const pa_stream_state_t state = pa_stream_get_state(s);
                if (self->running_ && !PA_STREAM_IS_GOOD(state)) {
                    // A stream that may not move is killed when its device goes.
                    self->endStream(
                        pa_context_errno(self->loop_->context()) == PA_ERR_KILLED
                            ? QStringLiteral("The sound from “%1” ended: its device went away.")
                                  .arg(self->sourceWords())
                            : self->loop_->lastError());
                }
            },
            [self](const QString& m) { self->failDelivery(m); });
        self->loop_->signal();
    }

    static void onOperationDone(pa_stream*, int, void* userdata) {
        static_cast<Impl*>(userdata)->loop_->signal();
    }

    static void onSourceInfo(pa_context*, const pa_source_info* info, int, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (info && info->description) {
            // Without it, failures name the source by its name.
            catchAtBoundary(
                [&] { self->sourceDescription_ = QString::fromUtf8(info->description); },
                [](const QString&) {});
        }
        self->loop_->signal();
    }

    static void onSubscribed(pa_context*, int, void* userdata) {
        static_cast<Impl*>(userdata)->loop_->signal();
    }

    // The server's device was suspended or resumed: the time it reports afresh after it.
    static void onSuspended(pa_stream* s, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        const bool suspended = pa_stream_is_suspended(s) == 1;
        catchAtBoundary(
            [&] {
                self->clock_.serverDiscontinuity();
                self->queueHeld();
                std::lock_guard stateLock(self->mutex_);
                self->setSuspendedLocked(suspended, steadyNanoseconds());
            },
            [self](const QString& m) { self->failDelivery(m); });
    }

    // A stream that may not move is not moved; should the server move it all the same, the
    // sound after the move is another device's, and none of it is taken.
    static void onMoved(pa_stream*, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        catchAtBoundary(
            [&] {
                if (self->running_) {
                    self->endStream(
                        QStringLiteral(
                            "The sound from “%1” ended: the sound server moved it to another "
                            "device.")
                            .arg(self->sourceWords()));
                }
            },
            [self](const QString& m) { self->failDelivery(m); });
    }

    static void onServerEvent(pa_context*, pa_subscription_event_type_t type, uint32_t,
                              void* userdata) {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER) {
            static_cast<Impl*>(userdata)->checkDefaultSink();
        }
    }

    // Mainloop lock held. Asks which sink is the default now (onServerInfo, onDefaultSinkInfo).
    void checkDefaultSink() {
        if (!running_) {
            return;
        }
        if (pa_operation* operation =
                pa_context_get_server_info(loop_->context(), &Impl::onServerInfo, this)) {
            pa_operation_unref(operation);
        }
    }

    static void onServerInfo(pa_context* c, const pa_server_info* info, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (!self->running_ || !info || !info->default_sink_name) {
            return;
        }
        if (pa_operation* operation = pa_context_get_sink_info_by_name(
                c, info->default_sink_name, &Impl::onDefaultSinkInfo, self)) {
            pa_operation_unref(operation);
        }
    }

    // The default sink's monitor is no longer the source recorded: the default output changed.
    static void onDefaultSinkInfo(pa_context*, const pa_sink_info* info, int, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        catchAtBoundary(
            [&] {
                if (!self->running_ || !info || !info->monitor_source_name ||
                    QString::fromUtf8(info->monitor_source_name) == self->sourceName_) {
                    return;
                }
                const QString output =
                    QString::fromUtf8(info->description ? info->description : info->name);
                self->endStream(
                    QStringLiteral("The desktop's sound ended: the default output changed to "
                                   "“%1”.")
                        .arg(output));
                self->disconnectOnClientThread();
            },
            [self](const QString& m) { self->failDelivery(m); });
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

    // Client thread, mainloop lock held: the stream reads nothing more. The queued sound still
    // goes to the handler; the sound ends where the last block read ended.
    void endStream(const QString& message) {
        clock_.settleNow();
        queueHeld();
        running_ = false;
        const qint64 endNs = clock_.started() ? clock_.nextNs() : steadyNanoseconds();
        {
            std::lock_guard stateLock(mutex_);
            setFailureLocked(message, endNs);
            readEnded_ = true;
        }
        changed_.notify_all();
    }

    // Client thread, mainloop lock held, from a callback of the context.
    void disconnectOnClientThread() {
        if (stream_) {
            clearStreamCallbacks();
            pa_stream_disconnect(stream_.get());
        }
    }

    // Client thread, or stop() with the mainloop lock held: taking the sound failed (out of
    // memory). Nothing more is handed over; what is held back or queued is counted.
    void failDelivery(const QString& message) {
        running_ = false;
        clock_.settleNow();
        const qint64 endNs = clock_.started() ? clock_.nextNs() : steadyNanoseconds();
        qint64 heldFrames = 0;
        for (const Held& held : held_) {
            heldFrames += held.frameCount;
        }
        held_.clear();
        {
            std::lock_guard stateLock(mutex_);
            setFailureLocked(message, endNs);
            account_.atFailureFrames += heldFrames;
            readEnded_ = true;
            if (phase_ != Phase::Idle) {
                phase_ = Phase::Ended;
            }
        }
        changed_.notify_all();
    }

    // State lock held. The server says whether the source is suspended, at `nowNs`.
    void setSuspendedLocked(bool suspended, qint64 nowNs) {
        if (suspended && !suspendedSinceNs_) {
            suspendedSinceNs_ = nowNs;
        } else if (!suspended && suspendedSinceNs_) {
            account_.suspendedNs += std::max<qint64>(
                0, std::min(nowNs, stopAtNs_.value_or(nowNs)) - *suspendedSinceNs_);
            suspendedSinceNs_.reset();
        }
        suspended_ = suspended;
    }

    // State lock held. The first failure is the stream's; the sound ends at the earliest end.
    void setFailureLocked(const QString& message, qint64 endNs) {
        if (!failure_) {
            failure_ = message;
        }
        account_.endedAtNs = std::min(account_.endedAtNs.value_or(endNs), endNs);
    }

    // Takes a chunk (or a hole the server reported) with the server's latency, interpolated to
    // now, as its account of when the first sample was recorded; holds it back until the clock
    // has settled its time, then queues it for the handler.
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
        const qint64 arrived = now - frames * 1'000'000'000 / config_.sampleRate;
        const qint64 position = clock_.add(frames, data == nullptr, recorded, arrived);
        if (data) {
            const auto* samples = static_cast<const float*>(data);
            held_.push_back(
                Held{position, frames,
                     std::vector<float>(samples, samples + frames * config_.channelCount)});
        }
        queueHeld();
    }

    // Client thread or stop(), mainloop lock held. Once the clock has settled, times the chunks
    // held back and queues them for the handler; brings the account of the clock up to date.
    void queueHeld() {
        if (!clock_.settled()) {
            return;
        }
        std::deque<Held> ready;
        ready.swap(held_);
        const qint64 rate = config_.sampleRate;
        {
            std::lock_guard stateLock(mutex_);
            const AudioChunkClock::Moves& moves = clock_.moves();
            account_.holeNs = moves.holeNs;
            account_.clockMoves = moves.count;
            account_.movedForwardNs = moves.forwardNs;
            account_.movedBackNs = moves.backNs;
            if (clock_.started()) {
                readEndNs_ = clock_.nextNs();
            }
            if (readEnded_ || (phase_ != Phase::Running && phase_ != Phase::Stopping)) {
                return;  // before start() returned, or after the stream ended
            }
            for (Held& held : ready) {
                const qint64 timeNs = clock_.timeOf(held.position);
                if (stopAtNs_ && timeNs >= *stopAtNs_) {
                    continue;  // recorded after the stop's moment: not part of the recording
                }
                if ((queuedFrames_ + held.frameCount) * 1'000'000'000 / rate >
                    kCaptureStreamMostQueuedNs) {
                    account_.behindFrames += held.frameCount;
                } else {
                    queuedFrames_ += held.frameCount;
                    queue_.push_back(Queued{timeNs, held.frameCount, std::move(held.samples)});
                }
            }
            if (stopAtNs_ && readEndNs_ && *readEndNs_ >= *stopAtNs_) {
                readPastStop_ = true;
            }
        }
        changed_.notify_all();
    }

    // The delivery thread: hands the queued chunks over one at a time, in order, until the
    // handler throws or stop() has handed over what was recorded before it (or given up).
    void deliverQueued() {
        std::unique_lock stateLock(mutex_);
        for (;;) {
            changed_.wait(stateLock,
                          [this] { return phase_ != Phase::Running || !queue_.empty(); });
            if (phase_ == Phase::Ended) {
                leaveOutQueuedLocked(account_.atFailureFrames);
                return;
            }
            if (phase_ == Phase::Stopping) {
                if (!queue_.empty() && queue_.front().timeNs >= *stopAtNs_) {
                    // Recorded after the stop's moment: not part of the recording.
                    queue_.clear();
                    queuedFrames_ = 0;
                    phase_ = Phase::Ended;
                    return;
                }
                if (std::chrono::steady_clock::now() >= stopUntil_) {
                    leaveOutAtStopLocked();
                    return;
                }
                if (queue_.empty()) {
                    if (readPastStop_ || readEnded_) {
                        phase_ = Phase::Ended;
                        return;
                    }
                    changed_.wait_until(stateLock, stopUntil_, [this] {
                        return !queue_.empty() || readPastStop_ || readEnded_;
                    });
                    continue;
                }
            }
            Queued next = std::move(queue_.front());
            queue_.pop_front();
            queuedFrames_ -= next.frameCount;
            joinFollowingLocked(next);
            stateLock.unlock();
            AudioChunk chunk;
            chunk.interleaved = next.samples;
            chunk.frameCount = next.frameCount;
            chunk.channelCount = config_.channelCount;
            chunk.sampleRate = config_.sampleRate;
            chunk.timeNs = next.timeNs;
            std::optional<QString> thrown;
            catchAtBoundary([&] { handler_(chunk); }, [&](const QString& m) { thrown = m; });
            stateLock.lock();
            if (thrown) {
                // The sound ends at the chunk the handler could not take.
                setFailureLocked(*thrown, next.timeNs);
                account_.atFailureFrames += next.frameCount;
                leaveOutQueuedLocked(account_.atFailureFrames);
                return;
            }
        }
    }

    // State lock held. Joins to `chunk` the queued blocks that follow it without a gap, up to
    // kCaptureStreamMostJoinedNs in all: only a handler that is behind finds them waiting.
    void joinFollowingLocked(Queued& chunk) {
        const qint64 rate = config_.sampleRate;
        const qint64 mostFrames = kCaptureStreamMostJoinedNs * rate / 1'000'000'000;
        while (!queue_.empty()) {
            const Queued& following = queue_.front();
            const qint64 endNs = chunk.timeNs + chunk.frameCount * 1'000'000'000 / rate;
            if (std::llabs(following.timeNs - endNs) > 1'000 ||
                chunk.frameCount + following.frameCount > mostFrames) {
                return;
            }
            chunk.samples.insert(chunk.samples.end(), following.samples.begin(),
                                 following.samples.end());
            chunk.frameCount += following.frameCount;
            queuedFrames_ -= following.frameCount;
            queue_.pop_front();
        }
    }

    // State lock held. The frames of `chunk` recorded before the stop's moment (all of them
    // before stop()).
    qint64 framesBeforeStopLocked(const Queued& chunk) const {
        if (!stopAtNs_) {
            return chunk.frameCount;
        }
        const qint64 before = (*stopAtNs_ - chunk.timeNs) * config_.sampleRate / 1'000'000'000;
        return std::clamp<qint64>(before, 0, chunk.frameCount);
    }

    // State lock held. Hands nothing more over and counts in `reason` what was queued (of it,
    // once stop() was called, only what was recorded before the stop's moment).
    void leaveOutQueuedLocked(qint64& reason) {
        for (const Queued& chunk : queue_) {
            reason += framesBeforeStopLocked(chunk);
        }
        queue_.clear();
        queuedFrames_ = 0;
        phase_ = Phase::Ended;
    }

    // State lock held; stop()'s time is up. What is queued from before the stop's moment is left
    // out (the handler could not keep up), and so is the sound recorded before the moment that
    // the server had not handed over yet (the server held it), unless the stream had ended or
    // its device was suspended (then the server had none).
    void leaveOutAtStopLocked() {
        if (readEndNs_ && !readPastStop_ && !readEnded_ && !suspended_ &&
            *stopAtNs_ > *readEndNs_) {
            account_.serverHeldFrames +=
                (*stopAtNs_ - *readEndNs_) * config_.sampleRate / 1'000'000'000;
        }
        leaveOutQueuedLocked(failure_ ? account_.atFailureFrames : account_.atStopFrames);
    }

    const AudioCaptureConfig config_;
    ChunkHandler handler_;  // called on deliveryThread_ only
    const bool followsDefaultSink_;
    std::unique_ptr<PulseMainloop> loop_;
    // Guarded by the mainloop lock (client thread or a holder of Lock):
    PulseStream stream_;
    size_t frameBytes_ = 1;
    bool running_ = false;  // reading; false once stop() began or the stream ended
    AudioChunkClock clock_{config_.sampleRate};
    std::deque<Held> held_;  // read, waiting for the clock to settle their times
    // Written by start() before it returns (under the mainloop lock), read-only afterwards:
    QString sourceName_;
    QString sourceDescription_;

    std::thread deliveryThread_;  // started by start(), joined by stop()
    mutable std::mutex mutex_;    // taken after the mainloop lock, never before it
    std::condition_variable changed_;
    // Guarded by mutex_:
    std::deque<Queued> queue_;
    qint64 queuedFrames_ = 0;
    Phase phase_ = Phase::Idle;
    bool readEnded_ = false;                  // the stream failed or ended: nothing more is read
    bool readPastStop_ = false;               // a block read reaches the stop's moment
    bool suspended_ = false;                  // the server suspended the device
    std::optional<qint64> suspendedSinceNs_;  // since when, while it is
    std::optional<qint64> readEndNs_;         // where the last block read ends
    std::optional<qint64> stopAtNs_;          // the stop's moment, once stop() was called
    std::chrono::steady_clock::time_point stopUntil_;
    AudioStreamAccount account_;
    std::optional<QString> failure_;
};

AudioCaptureStream::AudioCaptureStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioCaptureStream::~AudioCaptureStream() = default;

std::unique_ptr<AudioCaptureStream> AudioCaptureStream::start(const AudioCaptureConfig& config,
                                                              ChunkHandler handler) {
    auto impl = std::make_unique<Impl>(config, std::move(handler));
    impl->start();
    return std::unique_ptr<AudioCaptureStream>(new AudioCaptureStream(std::move(impl)));
}

void AudioCaptureStream::stop(std::optional<qint64> atNs) {
    impl_->stop(atNs);
}

std::optional<QString> AudioCaptureStream::failure() const {
    return impl_->failure();
}

QString AudioCaptureStream::sourceName() const {
    return impl_->sourceName();
}

AudioStreamAccount AudioCaptureStream::account() const {
    return impl_->account();
}

}  // namespace quillorbit
