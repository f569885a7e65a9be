/*
 * Copies one video stream and, if asked, one audio stream out of their own input files into a new
 * MP4 or QuickTime file without decoding anything. Each stream holds at most one waiting packet; a
 * loop refills these slots, writes the packet with the earliest time and stops once no stream has
 * one left. The container dictates the order: streams are added before the header, packets follow
 * it, then come the trailer and the close. A failure at any step is an exception, on which the
 * output file is deleted before the error goes on to the caller.
 */
#include "platform/media/MovieRemuxer.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace quillorbit {

namespace {

// One copied stream: its input, the packet waiting to be written and where it stops.
struct CopiedStream {
    // Each stream has its own demuxer, so reading ahead on one never consumes packets of the
    // other, even when both paths name the same file.
    ffmpeg::InputContextPtr input;
    AVStream* source = nullptr;
    AVStream* target = nullptr;
    ffmpeg::PacketPtr pending;
    // `pending` is allocated once and refilled; this flag tells whether it holds a packet not yet
    // written.
    bool hasPending = false;
    bool ended = false;
    bool cutAtEnd = false;         // audio: a packet must end by the limit; video: start before it
    std::optional<int64_t> limit;  // in the source stream's time base
};

CopiedStream openStream(const QString& path, AVMediaType type, std::optional<double> seconds) {
    CopiedStream s;
    s.input = ffmpeg::openInput(path);
    // With no wanted index given, FFmpeg's own ranking picks among several streams of the type.
    const int index = av_find_best_stream(s.input.get(), type, -1, -1, nullptr, 0);
    if (index < 0) {
        const bool video = type == AVMEDIA_TYPE_VIDEO;
        throw MediaError(video ? QStringLiteral("noVideo") : QStringLiteral("noAudio"),
                         video ? QStringLiteral("The file has no video.")
                               : QStringLiteral("The file has no sound."));
    }
    // Points into the context that `input` owns, so it must not be used after `input` is gone.
    s.source = s.input->streams[index];
    s.pending = ffmpeg::allocPacket();
    s.cutAtEnd = type == AVMEDIA_TYPE_AUDIO;
    if (seconds) {
        // Video keeps every frame that starts before the limit, sound every packet that ends
        // by it: round the limit up for the one and down for the other.
        const double ticks =
            *seconds * s.source->time_base.den / std::max(s.source->time_base.num, 1);
        // At a 1/48000 time base 1.5 s gives 72000 for sound; the 1e-6 keeps a product of
        // 71999.9999999 from losing a tick. At 1/15360 a video limit of 1.0001 s is 15361.536,
        // rounded up to 15362, so a frame at 15361 stays.
        s.limit = static_cast<int64_t>(s.cutAtEnd ? std::floor(ticks + 1e-6) : std::ceil(ticks));
    }
    return s;
}

// The result is still AV_NOPTS_VALUE when the packet has neither time, so callers must allow for
// that.
int64_t packetTime(const AVPacket* p) {
    return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
}

// Reads the stream's next packet into `pending` unless one waits or the stream has ended.
void fill(CopiedStream& s) {
    while (!s.hasPending && !s.ended) {
        AVPacket* p = s.pending.get();
        const int rc = av_read_frame(s.input.get(), p);
        if (rc == AVERROR_EOF) {
            s.ended = true;
            return;
        }
        if (rc < 0) {
            throw MediaError::fromAv(QStringLiteral("readFailed"), rc);
        }
        if (p->stream_index != s.source->index) {
            // The packet object is reused, so its data is released before the next read.
            av_packet_unref(p);
            continue;
        }
        const int64_t t = packetTime(p);
        // A packet without a time can't be measured against the limit and is kept. For sound with
        // a limit of 48000 and 1024-tick packets, the one at 46080 ends at 47104 and stays; the
        // next would end at 48128 and ends the stream.
        if (s.limit && t != AV_NOPTS_VALUE) {
            const int64_t edge = s.cutAtEnd ? t + p->duration : t;
            if (s.cutAtEnd ? edge > *s.limit : edge >= *s.limit) {
                av_packet_unref(p);
                s.ended = true;
                return;
            }
        }
        s.hasPending = true;
    }
}

void addOutputStream(AVFormatContext* out, CopiedStream& s) {
    const AVCodecParameters* par = s.source->codecpar;
    // Only 1 means supported; 0 and the negative "unknown" answer are both refused.
    if (avformat_query_codec(out->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
        throw MediaError(QStringLiteral("unsupportedCodec"),
                         QStringLiteral("The container cannot hold %1 as it is.")
                             .arg(QString::fromUtf8(avcodec_get_name(par->codec_id))));
    }
    s.target = avformat_new_stream(out, nullptr);
    if (s.target == nullptr) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    const int rc = avcodec_parameters_copy(s.target->codecpar, par);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
    }
    // Let the muxer choose the tag, except HEVC, which players expect as "hvc1".
    s.target->codecpar->codec_tag =
        par->codec_id == AV_CODEC_ID_HEVC ? MKTAG('h', 'v', 'c', '1') : 0;
    // Only a hint: writing the header may replace it, so packets are rescaled to the value found
    // afterwards.
    s.target->time_base = s.source->time_base;
    s.target->avg_frame_rate = s.source->avg_frame_rate;
}

void write(const QString& outputPath, const RemuxOptions& options,
           const std::function<bool()>& isCancelled) {
    std::vector<CopiedStream> streams;
    streams.push_back(openStream(options.videoPath, AVMEDIA_TYPE_VIDEO, options.videoDuration));
    if (options.audioPath) {
        streams.push_back(
            openStream(*options.audioPath, AVMEDIA_TYPE_AUDIO, options.audioDuration));
    }

    AVFormatContext* raw = nullptr;
    const QByteArray file = outputPath.toUtf8();
    const char* format = options.quickTime ? "mov" : "mp4";
    int rc = avformat_alloc_output_context2(&raw, nullptr, format, file.constData());
    if (rc < 0 || raw == nullptr) {
        throw MediaError::fromAv(QStringLiteral("writeFailed"), rc < 0 ? rc : AVERROR(ENOMEM));
    }
    ffmpeg::OutputContextPtr out(raw);
    for (auto& s : streams) {
        addOutputStream(out.get(), s);
    }
    // The prefix keeps FFmpeg from reading a colon in the path as the end of a protocol name.
    const QByteArray url = QByteArrayLiteral("file:") + file;
    rc = avio_open2(&out->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
    }
    ffmpeg::Dictionary muxOptions;
    muxOptions.set("movflags", "+faststart");
    rc = avformat_write_header(out.get(), muxOptions.address());
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("unsupportedCodec"), rc);
    }

    for (;;) {
        if (isCancelled && isCancelled()) {
            throw MediaError(QStringLiteral("cancelled"),
                             QStringLiteral("The remux was cancelled."));
        }
        CopiedStream* next = nullptr;
        // The times have different units, hence av_compare_ts: video at 512/15360 (33 ms) goes
        // after audio at 1024/48000 (21 ms). On a tie the video, first in the list, wins.
        for (auto& s : streams) {
            fill(s);
            if (!s.hasPending) {
                continue;
            }
            if (next == nullptr ||
                av_compare_ts(packetTime(s.pending.get()), s.source->time_base,
                              packetTime(next->pending.get()), next->source->time_base) < 0) {
                next = &s;
            }
        }
        if (next == nullptr) {
            break;
        }
        AVPacket* p = next->pending.get();
        // Must follow the choice above, which compares times in the source's units.
        av_packet_rescale_ts(p, next->source->time_base, next->target->time_base);
        p->stream_index = next->target->index;
        // The byte offset referred to the input file and means nothing in the output.
        p->pos = -1;
        next->hasPending = false;
        rc = av_interleaved_write_frame(out.get(), p);  // takes the packet's reference
        if (rc < 0) {
            throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
        }
    }
    // Drains the interleaving queue, then moves the index to the front, which rewrites the file's
    // data; `isCancelled` is not polled meanwhile.
    rc = av_write_trailer(out.get());
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
    }
    // Closed explicitly so that an error in writing the last buffered bytes is reported, not lost.
    rc = avio_closep(&out->pb);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
    }
}

}  // namespace

void MovieRemuxer::remux(const QString& outputPath, const RemuxOptions& options,
                         const std::function<bool()>& isCancelled) {
    quietFfmpegLog();
    try {
        write(outputPath, options, isCancelled);
    } catch (...) {
        // The locals of `write` are already destroyed here, so its contexts are released before
        // the file is removed.
        QFile::remove(outputPath);
        throw;
    }
}

}  // namespace quillorbit
