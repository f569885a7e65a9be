/*
 * Plays either one file or a queue of sounds through a PulseAudio stream, depending on whether
 * create() was given a file. Data is pulled: the server asks, fill() finds out how much fits,
 * produce() tops up `ready_` from the file (through the stretcher when the rate is not 1) or from
 * the queue, and fill() writes it with the volume applied. These steps and restartAt() run with
 * the loop's lock held. Time in the file is worked out from the frames written since an anchor,
 * which restartAt() sets anew after a seek or a change of rate.
 */
#include "platform/audio/PulseAudioPlayback.h"

#include "platform/audio/AudioBackendError.h"
#include "platform/audio/TempoStretcher.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioResampler.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillorbit {

namespace {

// How far ahead of what is heard the stream is kept filled, and the smallest request.
constexpr pa_usec_t kTargetLatencyUs = 100'000;
constexpr pa_usec_t kMinimumRequestUs = 20'000;
// Frames decoded per read.
constexpr qint64 kPlaybackReadFrames = 4096;
constexpr size_t kFrameBytes = sizeof(float) * AudioPlayback::kChannelCount;

// The pa_ calls return null when they fail, which pa_operation_unref() does not accept. Letting go
// of an operation does not cancel it.
void unrefOperation(pa_operation* op) {
    if (op != nullptr) {
        pa_operation_unref(op);
    }
}

void append(PcmBuffer& to, const PcmBuffer& from) {
    for (size_t c = 0; c < to.channels.size() && c < from.channels.size(); ++c) {
        to.channels[c].insert(to.channels[c].end(), from.channels[c].begin(),
                              from.channels[c].end());
    }
}

}  // namespace

std::unique_ptr<PulseAudioPlayback> PulseAudioPlayback::create(std::unique_ptr<AudioFile> file,
                                                               const Options& options) {
    std::unique_ptr<PulseAudioPlayback> p(new PulseAudioPlayback);
    if (file) {
        // The file must already give frames at kSampleRate, since nothing here converts them.
        p->duration_ = static_cast<double>(file->estimatedFrameCount()) / kSampleRate;
    }
    p->file_ = std::move(file);
    p->ready_.sampleRate = kSampleRate;
    p->ready_.channels.resize(kChannelCount);
    // Comes last, because the write callback may ask for sound while open() is still waiting for
    // the stream.
    p->open(options);
    return p;
}

void PulseAudioPlayback::open(const Options& options) {
    loop_ = PulseMainloop::connect(options.serverName, options.streamName);
    PulseMainloop::Lock lock(*loop_);
    stream_ = loop_->newFloatStream(options.streamName, kSampleRate, kChannelCount);
    const pa_sample_spec& spec = *pa_stream_get_sample_spec(stream_.get());
    pa_stream_set_state_callback(stream_.get(), &PulseAudioPlayback::onState, this);
    pa_stream_set_write_callback(stream_.get(), &PulseAudioPlayback::onWrite, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyUs, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kMinimumRequestUs, &spec));
    attr.fragsize = static_cast<uint32_t>(-1);
    int flags =
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE;
    if (file_) {
        // Silent until play() uncorks it; a queue's stream runs from the start and plays what
        // comes.
        flags |= PA_STREAM_START_CORKED;
    }
    if (pa_stream_connect_playback(
            stream_.get(), options.sinkName.isEmpty() ? nullptr : options.sinkName.constData(),
            &attr, static_cast<pa_stream_flags_t>(flags), nullptr, nullptr) < 0) {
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
    playing_ = !file_;
}

PulseAudioPlayback::~PulseAudioPlayback() {
    // create() destroys a half-opened object when open() throws, so loop_ or stream_ may be
    // missing here.
    if (!loop_) {
        return;
    }
    {
        PulseMainloop::Lock lock(*loop_);
        if (stream_) {
            // Taken off before disconnecting, so the state change this causes does not call back
            // into an object being destroyed.
            pa_stream_set_write_callback(stream_.get(), nullptr, nullptr);
            pa_stream_set_state_callback(stream_.get(), nullptr, nullptr);
            pa_stream_disconnect(stream_.get());
            stream_.reset();
        }
    }
    loop_.reset();
}

void PulseAudioPlayback::onState(pa_stream* s, void* userdata) {
    auto* self = static_cast<PulseAudioPlayback*>(userdata);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) {
        self->failed_ = true;
    }
    self->loop_->signal();
}

void PulseAudioPlayback::onWrite(pa_stream*, size_t, void* userdata) {
    static_cast<PulseAudioPlayback*>(userdata)->fill();
}

bool PulseAudioPlayback::usable() const {
    return stream_ && !failed_;
}

void PulseAudioPlayback::produce(qint64 frames) {
    // fill() may be running inside a callback from C code, which an exception must not cross.
    try {
        // Whole reads or whole queued sounds go in, so more than asked may be left over: with 1000
        // ready and 4800 wanted, one unstretched read of 4096 gives 5096, and 296 stay for the
        // next call.
        while (ready_.frameCount() < frames) {
            if (!file_) {
                if (queue_.empty()) {
                    return;
                }
                append(ready_, queue_.front());
                queue_.pop_front();
                continue;
            }
            if (ended_) {
                return;
            }
            PcmBuffer in;
            if (file_->read(in, kPlaybackReadFrames) == 0) {
                ended_ = true;
                if (tempo_) {
                    PcmBuffer out;
                    tempo_->finish(out);
                    append(ready_, out);
                }
                return;
            }
            if (tempo_) {
                PcmBuffer out;
                tempo_->push(in, out);
                append(ready_, out);
            } else {
                append(ready_, in);
            }
        }
    } catch (const std::exception&) {
        // A file that stops decoding falls silent: the preview reports nothing.
        ended_ = true;
    }
}

void PulseAudioPlayback::fill() {
    if (!usable()) {
        return;
    }
    const size_t writable = pa_stream_writable_size(stream_.get());
    if (writable == static_cast<size_t>(-1) || writable < kFrameBytes) {
        return;
    }
    const auto wanted = static_cast<qint64>(writable / kFrameBytes);
    produce(wanted);
    const qint64 n = std::min(wanted, ready_.frameCount());
    // Nothing is written when the source is dry, and the server need not ask again, so enqueue(),
    // cork() and restartAt() call fill() themselves.
    if (n <= 0) {
        return;
    }
    std::vector<float> data(static_cast<size_t>(n) * kChannelCount);
    for (size_t c = 0; c < kChannelCount; ++c) {
        const std::vector<float>& ch = ready_.channels[c];
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            data[i * kChannelCount + c] = ch[i] * volume_;
        }
    }
    // With no free callback given, PulseAudio copies the data, so the local vector may go.
    if (pa_stream_write(stream_.get(), data.data(), data.size() * sizeof(float), nullptr, 0,
                        PA_SEEK_RELATIVE) < 0) {
        failed_ = true;
        return;
    }
    writtenFrames_ += n;
    for (auto& ch : ready_.channels) {
        ch.erase(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

// Where the next frame to write lies in the file: from an anchor at 10 s, 48000 frames at a
// kSampleRate of 48000 and a rate of 1.5 give 11.5 s.
double PulseAudioPlayback::writeHeadTime() const {
    return anchorTime_ + static_cast<double>(writtenFrames_ - anchorFrames_) * rate_ / kSampleRate;
}

void PulseAudioPlayback::restartAt(double seconds) {
    try {
        file_->seek(seconds);
        tempo_ = std::abs(rate_ - 1) > 1e-9
                     ? TempoStretcher::create(kSampleRate, kChannelCount, rate_)
                     : nullptr;
        ended_ = false;
    } catch (const std::exception&) {
        ended_ = true;
    }
    // What is still in ready_ belongs to the old place or tempo.
    for (auto& ch : ready_.channels) {
        ch.clear();
    }
    // writtenFrames_ keeps counting across seeks, so only the anchor ties it to a time in the
    // file.
    anchorFrames_ = writtenFrames_;
    anchorTime_ = seconds;
    fill();
}

void PulseAudioPlayback::cork(bool corked) {
    PulseMainloop::Lock lock(*loop_);
    if (!usable()) {
        return;
    }
    unrefOperation(pa_stream_cork(stream_.get(), corked ? 1 : 0, nullptr, nullptr));
    if (!corked) {
        fill();
    }
}

void PulseAudioPlayback::play() {
    playing_ = true;
    cork(false);
}

void PulseAudioPlayback::pause() {
    playing_ = false;
    cork(true);
}

bool PulseAudioPlayback::isPlaying() const {
    if (!playing_ || !file_) {
        return playing_;
    }
    // A file that was played to its end has stopped.
    PulseMainloop::Lock lock(*loop_);
    // The last 20 ms are not waited for (960 frames at 48000), as the latency is an estimate.
    // playing_ stays true at the end, so a seek back makes the file play on without play().
    return !(ended_ && ready_.frameCount() == 0 &&
             playedFrames() >= writtenFrames_ - kSampleRate / 50);
}

void PulseAudioPlayback::setRate(double rate) {
    if (!std::isfinite(rate)) {
        rate = 1;
    }
    rate = std::clamp(rate, kMinRate, kMaxRate);
    PulseMainloop::Lock lock(*loop_);
    if (std::abs(rate - rate_) < 1e-9) {
        return;
    }
    if (!file_) {
        rate_ = rate;
        return;
    }
    // The sound already handed over plays out; the new tempo starts at the write position.
    const double at = writeHeadTime();
    // Changed only now, since writeHeadTime() has to count the frames so far at the old rate,
    // while restartAt() needs the new one.
    rate_ = rate;
    if (usable()) {
        restartAt(at);
    }
}

double PulseAudioPlayback::rate() const {
    PulseMainloop::Lock lock(*loop_);
    return rate_;
}

void PulseAudioPlayback::setVolume(float volume) {
    if (!std::isfinite(volume)) {
        volume = 0;
    }
    PulseMainloop::Lock lock(*loop_);
    // Applied as samples are written, so sound already handed over keeps its old volume.
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

// Written frames less those not yet heard: 96000 written with 100000 µs of latency at 48000 give
// 96000 - 4800 = 91200. The result does not fall below the anchor, so after a restart the time
// cannot slip back before it while older sound plays out. Without a usable latency, all written
// frames count as heard.
qint64 PulseAudioPlayback::playedFrames() const {
    qint64 played = writtenFrames_;
    pa_usec_t latency = 0;
    int negative = 0;
    if (usable() && pa_stream_get_latency(stream_.get(), &latency, &negative) == 0 && !negative) {
        played -= static_cast<qint64>(latency * kSampleRate / 1'000'000);
    }
    return std::max(played, anchorFrames_);
}

double PulseAudioPlayback::currentTime() const {
    PulseMainloop::Lock lock(*loop_);
    const qint64 played = playedFrames();
    double t = anchorTime_ + static_cast<double>(played - anchorFrames_) * rate_ / kSampleRate;
    if (duration_ > 0) {
        t = std::min(t, duration_);
    }
    return t;
}

double PulseAudioPlayback::duration() const {
    return duration_;
}

void PulseAudioPlayback::seek(double seconds, double tolerance) {
    if (!file_) {
        return;
    }
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    if (std::abs(currentTime() - seconds) <= tolerance) {
        return;
    }
    PulseMainloop::Lock lock(*loop_);
    if (!usable()) {
        return;
    }
    // Flushed before restartAt(), which writes new sound at once that a later flush would throw
    // away.
    unrefOperation(pa_stream_flush(stream_.get(), nullptr, nullptr));
    restartAt(seconds);
    unrefOperation(pa_stream_update_timing_info(stream_.get(), nullptr, nullptr));
}

void PulseAudioPlayback::enqueue(const PcmBuffer& sound) {
    if (file_ || sound.frameCount() == 0) {
        return;
    }
    PcmBuffer converted = sound.sampleRate == kSampleRate && sound.channelCount() == kChannelCount
                              ? sound
                              : AudioResampler::convertAll(sound, kSampleRate, kChannelCount);
    // Taken after the conversion, which thus does not hold up the loop's thread.
    PulseMainloop::Lock lock(*loop_);
    queue_.push_back(std::move(converted));
    fill();
}

void PulseAudioPlayback::stop() {
    // A file keeps its place and play() goes on from there; a queue loses its waiting sounds, but
    // the stream stays open for the next enqueue().
    if (file_) {
        pause();
        return;
    }
    PulseMainloop::Lock lock(*loop_);
    queue_.clear();
    for (auto& ch : ready_.channels) {
        ch.clear();
    }
    if (usable()) {
        unrefOperation(pa_stream_flush(stream_.get(), nullptr, nullptr));
    }
}

}  // namespace quillorbit
