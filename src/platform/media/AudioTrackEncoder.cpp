/*
 * Turns interleaved float samples with track positions into AAC packets for a muxer. Placing asks
 * AudioPlacement how much silence to add or sound to skip, appends the result to a pending buffer
 * and encodes the whole frames in it. The pending buffer and its start position together give the
 * track's end, against which the next position is judged. Flushing encodes the short remainder and
 * drains the encoder, so it must be the last call.
 */
#include "platform/media/AudioTrackEncoder.h"

#include "platform/media/AudioPlacement.h"
#include "platform/media/MovieMuxer.h"

#include <algorithm>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace quillorbit {

namespace {

ffmpeg::CodecContextPtr openAacEncoder(const AudioTrackOptions& a, bool globalHeader) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) {
        throw MediaError(QStringLiteral("encoderUnavailable"),
                         QStringLiteral("The AAC encoder is not available."));
    }
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    AVCodecContext* enc = context.get();
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = a.sampleRate;
    av_channel_layout_default(&enc->ch_layout, a.channelCount);
    enc->bit_rate = a.bitRate > 0 ? a.bitRate : 192000;
    // One tick per sample frame, so a frame's pts is simply its position on the track.
    enc->time_base = AVRational{1, a.sampleRate};
    // Must be set before avcodec_open2, which then puts the codec's setup data in extradata
    // instead of in the packets.
    if (globalHeader) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int rc = avcodec_open2(enc, codec, nullptr);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encoderFailed"), rc);
    }
    return context;
}

}  // namespace

// The initialisers run in the order the members are declared: the encoder has to be open before
// its stream is added, as addStream is given the opened context.
AudioTrackEncoder::AudioTrackEncoder(const AudioTrackOptions& options, MovieMuxer& muxer)
    : channels_(options.channelCount),
      muxer_(muxer),
      encoder_(openAacEncoder(options, muxer.wantsGlobalHeader())),
      stream_(muxer.addStream(encoder_.get())),
      frame_(ffmpeg::allocFrame()),
      packet_(ffmpeg::allocPacket()) {}

AudioTrackEncoder::~AudioTrackEncoder() = default;

qint64 AudioTrackEncoder::place(std::span<const float> interleaved, qint64 position) {
    const auto channels = static_cast<qint64>(channels_);
    const qint64 frames = static_cast<qint64>(interleaved.size()) / channels;
    std::optional<qint64> trackEnd;
    // An absent end differs from an end of 0: a first sound at position 300 gets 300 frames of
    // silence, whereas against an end of 0 it would fall within the tolerance and get none.
    if (started_) {
        trackEnd = pendingStart_ + static_cast<qint64>(pending_.size()) / channels;
    }
    started_ = true;
    const AudioPlacement::Verdict v = AudioPlacement::place(trackEnd, position, frames);
    pending_.resize(pending_.size() + static_cast<size_t>(v.silence * channels), 0.0f);
    // `skipped` is at most `frames`, so the start iterator can reach the end of the span but not
    // pass it; a sound that overlaps entirely adds nothing.
    pending_.insert(pending_.end(), interleaved.begin() + v.skipped * channels, interleaved.end());
    encodePending(false);
    return frames - v.skipped;
}

void AudioTrackEncoder::flush() {
    encodePending(true);
    send(nullptr);
}

// Encodes from the front of the pending buffer while a whole frame is there; with `flushAll` a
// shorter last one goes too. With 2500 frames pending and a frame size of 1024, two are encoded
// and 452 wait for the next call, or go out as a third frame when flushing.
void AudioTrackEncoder::encodePending(bool flushAll) {
    AVCodecContext* enc = encoder_.get();
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    const auto channels = static_cast<size_t>(channels_);
    size_t offset = 0;
    for (;;) {
        const size_t available = (pending_.size() - offset) / channels;
        if (available == 0 || (available < static_cast<size_t>(frameSize) && !flushAll)) {
            break;
        }
        const int n = static_cast<int>(std::min(available, static_cast<size_t>(frameSize)));
        // The encoder may still hold a reference to the last frame's samples, so each round gets a
        // fresh buffer. The unref also resets the fields, which is why they are all set again.
        av_frame_unref(frame_.get());
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = enc->sample_rate;
        frame_->nb_samples = n;
        int rc = av_channel_layout_copy(&frame_->ch_layout, &enc->ch_layout);
        if (rc >= 0) {
            rc = av_frame_get_buffer(frame_.get(), 0);
        }
        if (rc < 0) {
            throw MediaError::fromAv(QStringLiteral("encodeFailed"), rc);
        }
        const float* in = pending_.data() + offset;
        for (size_t c = 0; c < channels; ++c) {
            auto* out = reinterpret_cast<float*>(frame_->extended_data[c]);
            for (int i = 0; i < n; ++i) {
                // Splits interleaved samples into planes: in stereo, sample 3 of channel 1 comes
                // from in[7].
                out[i] = in[static_cast<size_t>(i) * channels + c];
            }
        }
        frame_->pts = pendingStart_;
        send(frame_.get());
        offset += static_cast<size_t>(n) * channels;
        pendingStart_ += n;
    }
    // Removed once after the loop rather than per frame, which would move the remaining samples
    // each time. `pendingStart_` has already advanced by the same number of frames.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Sends a frame (or null to drain) and writes every packet the encoder returns.
void AudioTrackEncoder::send(const AVFrame* frame) {
    // The one packet is reused for everything the encoder returns, so the muxer has to be done
    // with it when write() returns.
    ffmpeg::encodeFrame(encoder_.get(), frame, packet_.get(), [this](AVPacket* packet) {
        muxer_.write(packet, encoder_.get(), stream_);
    });
}

}  // namespace quillorbit
