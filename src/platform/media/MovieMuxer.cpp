#include "platform/media/MovieMuxer.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace quillorbit {

namespace {

// A stream that stays silent this long after the first packet does not hold the header back.
constexpr std::chrono::milliseconds kHeaderWaitForEveryStream{500};

const char* muxerName(MovieContainer c) {
    switch (c) {
        case MovieContainer::QuickTime:
            return "mov";
        case MovieContainer::Mpeg4:
            return "mp4";
        case MovieContainer::AppleM4A:
            return "ipod";
    }
    return "mov";
}

MediaError muxerWriteError(int rc) {
    return MediaError::fromAv(QStringLiteral("writeFailed"), rc);
}

}  // namespace

MovieMuxer::MovieMuxer(const QString& path, MovieContainer container) : file_(path.toUtf8()) {
    AVFormatContext* raw = nullptr;
    const int rc =
        avformat_alloc_output_context2(&raw, nullptr, muxerName(container), file_.constData());
    if (rc < 0 || raw == nullptr) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), rc < 0 ? rc : AVERROR(ENOMEM));
    }
    format_.reset(raw);
}

MovieMuxer::~MovieMuxer() = default;

bool MovieMuxer::wantsGlobalHeader() const {
    return (context()->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

AVStream* MovieMuxer::addStream(const AVCodecContext* encoder) {
    AVStream* stream = avformat_new_stream(context(), nullptr);
    if (stream == nullptr) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    const int rc = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encoderFailed"), rc);
    }
    stream->time_base = encoder->time_base;
    return stream;
}

void MovieMuxer::start(bool realTime, bool hasVideo) {
    // The "file:" prefix keeps a path with a colon from naming another protocol.
    const QByteArray url = QByteArrayLiteral("file:") + file_;
    int rc = avio_open2(&context()->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), rc);
    }
    ffmpeg::Dictionary options;
    if (realTime) {
        // The index goes out with the first fragment (delay_moov), once the first packets are
        // known: its edit list then puts the AAC encoder's priming before 0, so the sound
        // starts at 0 and, with video, the video track starts at 0 too. Fragments are cut at
        // video key frames, or every second for audio alone.
        if (hasVideo) {
            options.set("movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof");
        } else {
            options.set("movflags", "empty_moov+delay_moov+default_base_moof");
            options.set("frag_duration", "1000000");
        }
        context()->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        // A stream that stops delivering must not hold the other's packets back for long.
        context()->max_interleave_delta = 1000000;
    }
    rc = avformat_write_header(context(), options.address());
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), rc);
    }
    streamHasPacket_.assign(context()->nb_streams, false);
}

void MovieMuxer::write(AVPacket* packet, const AVCodecContext* encoder, AVStream* stream) {
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    std::scoped_lock lock(mutex_);
    const int rc = av_interleaved_write_frame(context(), packet);
    if (rc < 0) {
        throw muxerWriteError(rc);
    }
    if (!anyPacket_) {
        anyPacket_ = true;
        firstPacketAt_ = std::chrono::steady_clock::now();
    }
    streamHasPacket_[static_cast<size_t>(stream->index)] = true;
    ++packetsSinceFragment_;
}

void MovieMuxer::writeFragment() {
    std::scoped_lock lock(mutex_);
    if (closed_ || packetsSinceFragment_ == 0) {
        return;
    }
    const bool everyStream = std::find(streamHasPacket_.begin(), streamHasPacket_.end(), false) ==
                             streamHasPacket_.end();
    if (!headerWritten_ && !everyStream &&
        std::chrono::steady_clock::now() - firstPacketAt_ < kHeaderWaitForEveryStream) {
        return;
    }
    int rc = av_interleaved_write_frame(context(), nullptr);
    // The first flush writes the header alone when the muxer has not written it yet; a second
    // then writes the fragment (and does nothing when the first wrote it).
    for (int i = 0; rc >= 0 && i < (headerWritten_ ? 1 : 2); ++i) {
        rc = av_write_frame(context(), nullptr);
    }
    if (rc < 0) {
        throw muxerWriteError(rc);
    }
    headerWritten_ = true;
    packetsSinceFragment_ = 0;
}

void MovieMuxer::complete() {
    std::scoped_lock lock(mutex_);
    closed_ = true;
    int rc = av_write_trailer(context());
    if (rc < 0) {
        throw muxerWriteError(rc);
    }
    rc = avio_closep(&context()->pb);
    if (rc < 0) {
        throw muxerWriteError(rc);
    }
}

void MovieMuxer::abandon() {
    std::scoped_lock lock(mutex_);
    closed_ = true;
    avio_closep(&context()->pb);
}

}  // namespace quillorbit
