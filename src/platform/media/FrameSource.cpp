#include "platform/media/FrameSource.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaError.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_argb.h>

namespace quillorbit {

namespace {

// Forward requests closer than this decode on instead of seeking.
constexpr double kForwardDecodeLimit = 3.0;
// A seek pays for itself once it skips more than this much video to decode.
constexpr double kSeekCost = 0.1;
// Decoded frames kept behind the current one by default, so a request a little back decodes
// nothing.
constexpr size_t kHistoryFrames = 16;
// Times closer than this count as equal (frame times are rationals, requests doubles).
constexpr double kTimeEpsilon = 1e-6;
// The most threads a seek decoder gets, whatever the slices of a picture (FFmpeg advises
// against more).
constexpr int kMostSliceThreads = 16;

// The coded slices of the H.264 picture in `packet`: NAL units of types 1 and 5, length-prefixed
// as in MP4 and QuickTime or after start codes. 0 for another codec.
int h264SliceCount(const AVPacket& packet, const AVCodecParameters& parameters) {
    if (parameters.codec_id != AV_CODEC_ID_H264 || packet.data == nullptr) {
        return 0;
    }
    const auto isSlice = [](uint8_t header) {
        const int type = header & 0x1f;
        return type == 1 || type == 5;
    };
    const uint8_t* data = packet.data;
    const int size = packet.size;
    int count = 0;
    if (parameters.extradata_size >= 7 && parameters.extradata[0] == 1) {
        // The avcC record gives the size of each unit's length field.
        const int lengthSize = (parameters.extradata[4] & 3) + 1;
        int at = 0;
        while (at + lengthSize < size) {
            uint32_t length = 0;
            for (int i = 0; i < lengthSize; ++i) {
                length = (length << 8) | data[at + i];
            }
            at += lengthSize;
            if (length == 0 || length > static_cast<uint32_t>(size - at)) {
                break;
            }
            count += isSlice(data[at]) ? 1 : 0;
            at += static_cast<int>(length);
        }
        return count;
    }
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            count += isSlice(data[i + 3]) ? 1 : 0;
            i += 2;
        }
    }
    return count;
}

}  // namespace

struct FrameSource::State {
    ffmpeg::InputContextPtr input;
    FrameSource::Threads threads = FrameSource::Threads::automatic;
    // Opened with the threads asked for (frame threads where FFmpeg chooses).
    ffmpeg::CodecContextPtr decoder;
    // With `seekSlices`: slice threads, opened at the first seek; decodes from each seek up to
    // the next key frame.
    ffmpeg::CodecContextPtr seekDecoder;
    int seekThreads = 0;
    AVCodecContext* active = nullptr;  // the one of the two in use
    bool sentSinceSeek = false;        // a packet went to `active` since the last seek
    // From the key frame where `decoder` takes over from `seekDecoder`, each packet goes to
    // both while `seekDecoder` still gives the frames, so that `decoder` has its pipeline full
    // when it takes over: at its first frame.
    bool warming = false;
    int warmingSent = 0;  // packets sent to `decoder` while warming
    // `active` gives again frames at or before this time, decoded while it warmed up: they
    // are dropped.
    double dropUpTo = -std::numeric_limits<double>::infinity();
    // Of the last frame decodeNext gave since the last seek.
    double lastDecodedTime = -std::numeric_limits<double>::infinity();
    ffmpeg::SwsPtr sws;
    ffmpeg::PacketPtr packet;
    // The stream's next packet, read ahead to learn when the next frame starts; sent before
    // any other.
    ffmpeg::PacketPtr held;
    bool haveHeld = false;
    // Packets sent since the decoder last had no frame to give, less the frames it gave.
    int inDecoder = 0;
    int streamIndex = -1;
    double timeBase = 0;
    int rotation = 0;
    double duration = 0;
    QSize codedSize;

    ffmpeg::FramePtr current;  // frame on screen at the last request
    double currentTime = 0;
    bool haveCurrent = false;
    ffmpeg::FramePtr next;  // decoded ahead: the first frame after `current`
    double nextTime = 0;
    bool haveNext = false;
    bool ended = false;       // the decoder gave its last frame
    bool inputEnded = false;  // the decoder was sent its end
    QImage image;             // `current` converted, when imageValid
    bool imageValid = false;

    // Frames that were current before, oldest first, each followed by the next one decoded
    // (the last by `current`); emptied by a seek.
    struct Kept {
        ffmpeg::FramePtr frame;
        double time = 0;
    };
    std::deque<Kept> history;
    size_t historyLimit = kHistoryFrames;
    // Images given before, drawn into again once nobody else holds them; at most reuseLimit.
    std::vector<QImage> reusable;
    size_t reuseLimit = 0;
    double answeredTime = 0;  // of the frame the last request gave

    // Frames decodeNext gave (each frame of the stream once per pass over it: frames that
    // `decoder` decodes again while warming up, and drops, are not counted).
    qint64 decoded = 0;
    qint64 seeks = 0;
};

std::unique_ptr<FrameSource> FrameSource::open(const QString& path, Threads threads) {
    auto s = std::make_unique<State>();
    s->input = ffmpeg::openInput(path);
    ffmpeg::StreamDecoder opened = ffmpeg::openDecoder(
        s->input.get(), AVMEDIA_TYPE_VIDEO, QStringLiteral("noVideo"),
        QStringLiteral("The file has no video."), threads == Threads::slices ? FF_THREAD_SLICE : 0);
    s->streamIndex = opened.streamIndex;
    s->threads = threads;
    s->decoder = std::move(opened.decoder);
    s->active = s->decoder.get();
    AVStream* stream = s->input->streams[s->streamIndex];
    s->timeBase = av_q2d(stream->time_base);
    s->rotation = ffmpeg::streamRotation(stream);
    s->codedSize = QSize(stream->codecpar->width, stream->codecpar->height);
    if (stream->duration > 0) {
        s->duration = static_cast<double>(stream->duration) * s->timeBase;
    } else if (s->input->duration > 0) {
        s->duration = static_cast<double>(s->input->duration) / AV_TIME_BASE;
    }
    s->packet = ffmpeg::allocPacket();
    s->held = ffmpeg::allocPacket();
    s->current = ffmpeg::allocFrame();
    s->next = ffmpeg::allocFrame();
    return std::unique_ptr<FrameSource>(new FrameSource(std::move(s)));
}

FrameSource::FrameSource(std::unique_ptr<State> state) : state_(std::move(state)) {}
FrameSource::~FrameSource() = default;

QSize FrameSource::size() const {
    return state_->rotation % 180 == 0 ? state_->codedSize : state_->codedSize.transposed();
}
int FrameSource::rotation() const {
    return state_->rotation;
}
double FrameSource::duration() const {
    return state_->duration;
}
qint64 FrameSource::decodedFrameCount() const {
    return state_->decoded;
}
double FrameSource::currentFrameTime() const {
    return state_->answeredTime;
}
qint64 FrameSource::seekCount() const {
    return state_->seeks;
}
int FrameSource::seekThreadCount() const {
    return state_->seekThreads;
}

// Decodes the next frame into `next`; false at the end of the stream.
bool FrameSource::decodeNext() {
    State& s = *state_;
    for (;;) {
        int rc = avcodec_receive_frame(s.active, s.next.get());
        if (rc == AVERROR(EAGAIN) && s.warming) {
            // The seek decoder has given every frame it was sent: before it is sent the next
            // packet, the frame-threaded decoder takes over if it has a frame.
            rc = takeOverWhenWarm();
        }
        if (rc == 0) {
            --s.inDecoder;
            const int64_t pts = s.next->best_effort_timestamp != AV_NOPTS_VALUE
                                    ? s.next->best_effort_timestamp
                                    : s.next->pts;
            if (pts != AV_NOPTS_VALUE &&
                static_cast<double>(pts) * s.timeBase <= s.dropUpTo + kTimeEpsilon) {
                av_frame_unref(s.next.get());  // given by the seek decoder already
                continue;
            }
            s.dropUpTo = -std::numeric_limits<double>::infinity();
            ++s.decoded;
            s.nextTime = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * s.timeBase
                                               : (s.haveCurrent ? s.currentTime : 0.0);
            s.lastDecodedTime = s.nextTime;
            s.haveNext = true;
            return true;
        }
        if (rc == AVERROR_EOF) {
            return false;
        }
        if (rc == AVERROR_INVALIDDATA) {
            continue;
        }
        if (rc != AVERROR(EAGAIN)) {
            throw ffmpeg::decoderFailed(s.input.get(), rc);
        }
        s.inDecoder = 0;
        // The seek decoder looks at each packet first, to hand over at a key frame.
        if (!s.haveHeld && s.active == s.seekDecoder.get() && !s.inputEnded) {
            (void)readHeld();
        }
        if (s.haveHeld) {
            sendHeld();
        } else if (!ffmpeg::feedDecoder(s.input.get(), s.active, s.packet.get(), s.streamIndex,
                                        s.inputEnded)) {
            return false;
        }
        if (s.inputEnded) {
            stopWarming();  // the seek decoder gives the frames up to the end
        }
        ++s.inDecoder;
    }
}

bool FrameSource::readHeld() {
    State& s = *state_;
    while (!s.haveHeld) {
        const int rc = av_read_frame(s.input.get(), s.held.get());
        if (rc == AVERROR_EOF) {
            return false;  // decodeNext meets the end again and drains the decoder
        }
        if (rc < 0) {
            throw ffmpeg::decoderFailed(s.input.get(), rc);
        }
        if (s.held->stream_index == s.streamIndex) {
            s.haveHeld = true;
        } else {
            av_packet_unref(s.held.get());
        }
    }
    return true;
}

void FrameSource::sendHeld() {
    State& s = *state_;
    // A key frame after the seek's first packet starts afresh, so the frame-threaded decoder
    // (flushed since it was last used) decodes on from it. Only a decoder that has given every
    // frame it was sent (no reordering) hands over. It warms up first where frames have times
    // to tell which of its frames were given already; otherwise it takes over at once.
    if (s.active == s.seekDecoder.get() && !s.warming && s.sentSinceSeek &&
        (s.held->flags & AV_PKT_FLAG_KEY) != 0 && s.active->has_b_frames == 0) {
        if (s.held->pts != AV_NOPTS_VALUE) {
            s.warming = true;
            s.warmingSent = 0;
        } else {
            s.active = s.decoder.get();
        }
    }
    if (s.warming) {
        const int rc = avcodec_send_packet(s.decoder.get(), s.held.get());
        if (rc < 0 && rc != AVERROR_INVALIDDATA) {
            av_packet_unref(s.held.get());
            s.haveHeld = false;
            throw ffmpeg::decoderFailed(s.input.get(), rc);
        }
        ++s.warmingSent;
    }
    const int rc = avcodec_send_packet(s.active, s.held.get());
    av_packet_unref(s.held.get());
    s.haveHeld = false;
    s.sentSinceSeek = true;
    if (rc < 0 && rc != AVERROR_INVALIDDATA) {
        throw ffmpeg::decoderFailed(s.input.get(), rc);
    }
}

int FrameSource::takeOverWhenWarm() {
    State& s = *state_;
    const int rc = avcodec_receive_frame(s.decoder.get(), s.next.get());
    if (rc == 0) {
        // It was sent every packet since the key frame; those of the frames it gives that the
        // seek decoder gave already are dropped.
        s.warming = false;
        s.active = s.decoder.get();
        avcodec_flush_buffers(s.seekDecoder.get());
        s.inDecoder = s.warmingSent;
        s.dropUpTo = s.lastDecodedTime;
    } else if (rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
        throw ffmpeg::decoderFailed(s.input.get(), rc);
    }
    return rc;
}

void FrameSource::stopWarming() {
    State& s = *state_;
    if (s.warming) {
        avcodec_flush_buffers(s.decoder.get());
        s.warming = false;
    }
}

bool FrameSource::nextStartsAfter(double seconds) {
    State& s = *state_;
    // Only a decoder that gives each frame for its packet, in packet order, and holds none
    // now, has the next packet's time as the next frame's.
    if (s.inputEnded || s.inDecoder != 0 || s.active->has_b_frames > 0 ||
        (s.active->active_thread_type & FF_THREAD_FRAME) != 0) {
        return false;
    }
    if (!readHeld()) {
        return false;
    }
    return s.held->pts != AV_NOPTS_VALUE &&
           static_cast<double>(s.held->pts) * s.timeBase > seconds + kTimeEpsilon;
}

void FrameSource::seekTo(double seconds) {
    State& s = *state_;
    const auto target = static_cast<int64_t>(std::floor(std::max(seconds, 0.0) / s.timeBase));
    const int rc = av_seek_frame(s.input.get(), s.streamIndex, target, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        throw ffmpeg::decoderFailed(s.input.get(), rc);
    }
    avcodec_flush_buffers(s.active);
    stopWarming();
    s.dropUpTo = -std::numeric_limits<double>::infinity();
    s.lastDecodedTime = -std::numeric_limits<double>::infinity();
    s.sentSinceSeek = false;
    av_packet_unref(s.held.get());
    s.haveHeld = false;
    if (s.threads == Threads::seekSlices) {
        if (!s.seekDecoder) {
            // A thread for each slice of a picture, where there are more slices than FFmpeg
            // would start threads (one per core and one more): otherwise a thread decodes two
            // slices of each picture while the others wait for it. The seek's first packet
            // tells; it is sent first.
            const int slices =
                readHeld() ? h264SliceCount(*s.held, *s.input->streams[s.streamIndex]->codecpar)
                           : 0;
            s.seekDecoder =
                ffmpeg::openDecoder(
                    s.input.get(), AVMEDIA_TYPE_VIDEO, QStringLiteral("noVideo"),
                    QStringLiteral("The file has no video."), FF_THREAD_SLICE,
                    slices > av_cpu_count() + 1 ? std::min(slices, kMostSliceThreads) : 0)
                    .decoder;
            s.seekThreads = s.seekDecoder->thread_count;
        }
        s.active = s.seekDecoder.get();
    }
    s.inDecoder = 0;
    ++s.seeks;
    av_frame_unref(s.current.get());
    av_frame_unref(s.next.get());
    s.haveCurrent = false;
    s.haveNext = false;
    s.ended = false;
    s.inputEnded = false;
    s.imageValid = false;
    s.history.clear();
}

double FrameSource::keyFrameTimeAtOrBefore(double seconds) const {
    const State& s = *state_;
    AVStream* stream = s.input->streams[s.streamIndex];
    const int index = av_index_search_timestamp(
        stream, static_cast<int64_t>(std::floor((seconds + kTimeEpsilon) / s.timeBase)),
        AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* entry = index >= 0 ? avformat_index_get_entry(stream, index) : nullptr;
    return entry ? static_cast<double>(entry->timestamp) * s.timeBase
                 : -std::numeric_limits<double>::infinity();
}

bool FrameSource::decodesOn(double from, double seconds) const {
    if (seconds < from - kTimeEpsilon || seconds > from + kForwardDecodeLimit) {
        return false;
    }
    // A key frame after `from` and at or before the time: a seek decodes from there.
    return !(keyFrameTimeAtOrBefore(seconds) > from + kSeekCost);
}

bool FrameSource::isNear(double seconds, double ahead) const {
    const State& s = *state_;
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    if (!s.haveCurrent) {
        return s.seeks == 0 && s.decoded == 0 && seconds <= ahead;
    }
    if (seconds >= s.currentTime - kTimeEpsilon) {
        return seconds <= s.currentTime + ahead && decodesOn(s.currentTime, seconds);
    }
    return !s.history.empty() && s.history.front().time <= seconds + kTimeEpsilon;
}

QImage FrameSource::nearestDecoded(double seconds) {
    State& s = *state_;
    if (!s.haveCurrent) {
        return {};
    }
    const State::Kept* nearest = nullptr;
    double distance = std::abs(s.currentTime - seconds);
    for (const State::Kept& kept : s.history) {
        if (std::abs(kept.time - seconds) < distance) {
            distance = std::abs(kept.time - seconds);
            nearest = &kept;
        }
    }
    if (nearest) {
        s.answeredTime = nearest->time;
        return convert(nearest->frame.get());
    }
    if (!s.imageValid) {
        s.image = convert(s.current.get());
        s.imageValid = true;
    }
    s.answeredTime = s.currentTime;
    return s.image;
}

void FrameSource::keepFramesBehind(size_t count) {
    State& s = *state_;
    s.historyLimit = count;
    while (s.history.size() > count) {
        s.history.pop_front();
    }
}

void FrameSource::reuseImages(size_t count) {
    State& s = *state_;
    s.reuseLimit = count;
    if (s.reusable.size() > count) {
        s.reusable.resize(count);
    }
}

QImage FrameSource::blankImage(QSize size) {
    State& s = *state_;
    for (auto it = s.reusable.begin(); it != s.reusable.end(); ++it) {
        if (it->isDetached() && it->size() == size) {
            // Taken out, so that drawing into it copies nothing; kept again once drawn.
            QImage image = std::move(*it);
            s.reusable.erase(it);
            return image;
        }
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        throw ffmpeg::decoderFailed(s.input.get(), AVERROR(ENOMEM));
    }
    return image;
}

QImage FrameSource::finishedImage(QImage image) {
    State& s = *state_;
    if (s.rotation != 0) {
        return image.transformed(QTransform().rotate(s.rotation));
    }
    if (s.reusable.size() < s.reuseLimit) {
        s.reusable.push_back(image);
    }
    return image;
}

QImage FrameSource::frameAt(double seconds) {
    State& s = *state_;
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    // A frame a little back is still at hand: the last kept one at or before the time.
    if (s.haveCurrent && seconds < s.currentTime - kTimeEpsilon && !s.history.empty() &&
        s.history.front().time <= seconds + kTimeEpsilon) {
        auto kept = s.history.rbegin();
        while (kept->time > seconds + kTimeEpsilon) {
            ++kept;
        }
        s.answeredTime = kept->time;
        return convert(kept->frame.get());
    }
    const bool atStart = !s.haveCurrent && !s.haveNext && s.seeks == 0 && s.decoded == 0;
    // A decoder that has read nothing yet decodes from the start.
    const bool forward = s.haveCurrent ? decodesOn(s.currentTime, seconds)
                                       : atStart && seconds <= kForwardDecodeLimit;
    if (!forward) {
        seekTo(seconds);
    }
    for (;;) {
        if (!s.haveNext) {
            if (s.haveCurrent && nextStartsAfter(seconds)) {
                break;  // `current` is on screen until after `seconds`
            }
            if (s.ended || !decodeNext()) {
                s.ended = true;
                break;
            }
        }
        if (s.haveCurrent && s.nextTime > seconds + kTimeEpsilon) {
            break;
        }
        // `next` is on screen by `seconds`, or it is the first frame there is.
        if (s.haveCurrent) {
            ffmpeg::FramePtr kept(av_frame_clone(s.current.get()));
            if (kept) {
                s.history.push_back({std::move(kept), s.currentTime});
                while (s.history.size() > s.historyLimit) {
                    s.history.pop_front();
                }
            }
        }
        std::swap(s.current, s.next);
        av_frame_unref(s.next.get());
        s.currentTime = s.nextTime;
        s.haveCurrent = true;
        s.haveNext = false;
        s.imageValid = false;
    }
    if (!s.haveCurrent) {
        throw ffmpeg::decoderFailed(s.input.get(),
                                    QStringLiteral("No video frame could be decoded."));
    }
    if (!s.imageValid) {
        s.image = convert(s.current.get());
        s.imageValid = true;
    }
    s.answeredTime = s.currentTime;
    return s.image;
}

QImage FrameSource::convert(const AVFrame* f) {
    State& s = *state_;
    // Limited-range 4:2:0 in the BT.601 or BT.709 matrix (what recordings and most movies
    // are) converts in one pass through libyuv, without the general converter's filters.
    const bool bt709 = f->colorspace == AVCOL_SPC_BT709;
    if (f->format == AV_PIX_FMT_YUV420P && f->color_range != AVCOL_RANGE_JPEG &&
        (bt709 || f->colorspace == AVCOL_SPC_UNSPECIFIED || f->colorspace == AVCOL_SPC_BT470BG ||
         f->colorspace == AVCOL_SPC_SMPTE170M)) {
        QImage image = blankImage(QSize(f->width, f->height));
        if (libyuv::I420ToARGBMatrix(
                f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2], f->linesize[2],
                image.bits(), static_cast<int>(image.bytesPerLine()),
                bt709 ? &libyuv::kYuvH709Constants : &libyuv::kYuvI601Constants, f->width,
                f->height) == 0) {
            return finishedImage(std::move(image));
        }
    }
    s.sws.reset(sws_getCachedContext(s.sws.release(), f->width, f->height,
                                     static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                     AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!s.sws) {
        throw ffmpeg::decoderFailed(s.input.get(),
                                    QStringLiteral("The video frame could not be converted."));
    }
    int matrix = SWS_CS_DEFAULT;
    if (f->colorspace == AVCOL_SPC_BT709) {
        matrix = SWS_CS_ITU709;
    } else if (f->colorspace == AVCOL_SPC_BT2020_NCL || f->colorspace == AVCOL_SPC_BT2020_CL) {
        matrix = SWS_CS_BT2020;
    }
    const int fullRange = f->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // Formats FFmpeg marks as full range (yuvj*) keep their own handling.
    int* invTable = nullptr;
    int srcRange = 0;
    int* table = nullptr;
    int dstRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(s.sws.get(), &invTable, &srcRange, &table, &dstRange, &brightness,
                                 &contrast, &saturation) >= 0) {
        sws_setColorspaceDetails(s.sws.get(), sws_getCoefficients(matrix), srcRange | fullRange,
                                 table, 1, brightness, contrast, saturation);
    }
    QImage image = blankImage(QSize(f->width, f->height));
    uint8_t* dst[1] = {image.bits()};
    const int dstStride[1] = {static_cast<int>(image.bytesPerLine())};
    sws_scale(s.sws.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
    return finishedImage(std::move(image));
}

}  // namespace quillorbit
