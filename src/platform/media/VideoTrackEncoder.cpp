#include "platform/media/VideoTrackEncoder.h"

#include "platform/media/MovieMuxer.h"

#include <algorithm>
#include <limits>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace quillorbit {

namespace {

ffmpeg::CodecContextPtr openVideoEncoder(const VideoTrackOptions& v, bool realTime,
                                         bool globalHeader) {
    const bool hevc = v.codec == VideoCodec::hevc;
    const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (codec == nullptr) {
        throw MediaError(QStringLiteral("encoderUnavailable"),
                         QStringLiteral("The %1 encoder is not available.")
                             .arg(hevc ? QStringLiteral("HEVC") : QStringLiteral("H.264")));
    }
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    AVCodecContext* enc = context.get();
    enc->width = v.width & ~1;
    enc->height = v.height & ~1;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, VideoTrackEncoder::kTimescale};
    enc->framerate = AVRational{v.frameRate, 1};
    const int keyInterval = v.keyFrameInterval >= 1 ? v.keyFrameInterval : v.frameRate;
    enc->gop_size = keyInterval;
    enc->keyint_min = keyInterval;
    enc->max_b_frames = v.allowFrameReordering ? -1 : 0;
    if (v.averageBitRate > 0) {
        enc->bit_rate = v.averageBitRate;
    }
    if (v.averageBitRate > 0 && !realTime) {
        // A one-pass average alone lands far above the rate on a short or busy movie (the
        // encoder's first guess of the quantiser is spent before it learns the pictures). A
        // buffer of two seconds at the rate, drained at the rate, holds the file to it while a
        // busy second may still borrow from a quiet one; it starts half full, so the first
        // seconds can neither spend a whole buffer of credit nor be starved. Recordings keep
        // the plain average: a burst of screen changes is better kept sharp than held to it.
        enc->rc_max_rate = v.averageBitRate;
        enc->rc_buffer_size = static_cast<int>(
            std::min<qint64>(2 * v.averageBitRate, std::numeric_limits<int>::max()));
        enc->rc_initial_buffer_occupancy = enc->rc_buffer_size / 2;
    }
    enc->thread_count = v.threads > 0
                            ? v.threads
                            : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    enc->color_primaries = AVCOL_PRI_BT709;
    enc->color_trc = AVCOL_TRC_BT709;
    // Recordings take the BT.601 matrix, whose conversion from BGRA libyuv does in one fast
    // pass; exports keep BT.709.
    enc->colorspace = realTime ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709;
    enc->color_range = AVCOL_RANGE_MPEG;
    if (globalHeader) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }

    ffmpeg::Dictionary opts;
    opts.set("preset", realTime ? "superfast" : "fast");
    if (realTime) {
        opts.set("tune", "zerolatency");
    }
    const float q = std::clamp(v.quality, 0.0f, 1.0f);
    const QByteArray crf = QByteArray::number(40.0 - 22.0 * static_cast<double>(q), 'f', 1);
    if (hevc) {
        // Periodic key frames only, so fragments and seek points come at the asked interval.
        QByteArray params = QByteArray("scenecut=0:log-level=error:keyint=") +
                            QByteArray::number(keyInterval) +
                            ":min-keyint=" + QByteArray::number(keyInterval);
        if (!v.allowFrameReordering) {
            params += ":bframes=0";
        }
        opts.set("x265-params", params.constData());
    } else {
        opts.set("profile", "high");
        opts.set("x264-params", "scenecut=0");
    }
    if (v.averageBitRate <= 0) {
        opts.set("crf", crf.constData());
    }
    const int rc = avcodec_open2(enc, codec, opts.address());
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encoderFailed"), rc);
    }
    return context;
}

}  // namespace

VideoTrackEncoder::VideoTrackEncoder(const VideoTrackOptions& options, bool realTime,
                                     MovieMuxer& muxer)
    : options_(options),
      realTime_(realTime),
      muxer_(muxer),
      encoder_(openVideoEncoder(options, realTime, muxer.wantsGlobalHeader())),
      stream_(muxer.addStream(encoder_.get())),
      converter_(encoder_.get()),
      pictures_(encoder_->pix_fmt, encoder_->width, encoder_->height),
      packet_(ffmpeg::allocPacket()) {
    const int keyInterval =
        options.keyFrameInterval >= 1 ? options.keyFrameInterval : options.frameRate;
    keyIntervalTicks_ = av_rescale(keyInterval, kTimescale, options.frameRate);
    stream_->avg_frame_rate = encoder_->framerate;
    if (options.codec == VideoCodec::hevc) {
        stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
    if (realTime) {
        held_ = ffmpeg::allocPacket();
    }
}

VideoTrackEncoder::~VideoTrackEncoder() = default;

void VideoTrackEncoder::encode(const QImage& image, qint64 pts) {
    ffmpeg::FramePtr picture = pictures_.take();
    if (!picture) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    converter_.convert(image, picture.get());
    encode(picture.get(), pts);
    pictures_.giveBack(std::move(picture));
}

// A recording leaves frames out when the encoder falls behind, so a key frame every so many
// frames could come seconds of media apart, and with it the next fragment: in real-time mode a
// picture at least a key frame interval of media time after the last key frame is made one.
void VideoTrackEncoder::encode(AVFrame* picture, qint64 pts) {
    // The picture held back lasts until this one: it is written before this one is encoded, so
    // a slow encoder keeps no more than the picture it is working on from the file.
    if (hasHeld_) {
        held_->duration = pts - held_->pts;
        hasHeld_ = false;
        muxer_.write(held_.get(), encoder_.get(), stream_);
    }
    picture->pts = pts;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    if (realTime_ && (lastKeyPts_ < 0 || pts - lastKeyPts_ >= keyIntervalTicks_)) {
        picture->pict_type = AV_PICTURE_TYPE_I;
    }
    send(picture);
}

void VideoTrackEncoder::flush() {
    send(nullptr);
    if (hasHeld_) {  // the last picture lasts one frame at the frame rate
        held_->duration = av_rescale(1, kTimescale, options_.frameRate);
        hasHeld_ = false;
        muxer_.write(held_.get(), encoder_.get(), stream_);
    }
}

// Sends a frame (or null to drain) and writes every packet the encoder returns.
void VideoTrackEncoder::send(const AVFrame* frame) {
    AVCodecContext* enc = encoder_.get();
    ffmpeg::encodeFrame(enc, frame, packet_.get(), [this, enc](AVPacket* packet) {
        if ((packet->flags & AV_PKT_FLAG_KEY) != 0) {
            lastKeyPts_ = packet->pts;
        }
        if (!held_) {
            muxer_.write(packet, enc, stream_);
            return;
        }
        // Frames are never reordered in real-time mode: presentation order is coding order.
        if (hasHeld_) {
            held_->duration = packet->pts - held_->pts;
            muxer_.write(held_.get(), enc, stream_);
        }
        av_packet_move_ref(held_.get(), packet);
        hasHeld_ = true;
    });
}

}  // namespace quillorbit
