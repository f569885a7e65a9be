/*
 * Writes interleaved 32-bit float samples through FFmpeg's WAV muxer. create() sets up the muxer,
 * opens the file and writes the header; appendPlanar() interleaves the planar input into packets
 * stamped with a running frame count; finish() writes the trailer and closes the file. They share
 * one State, whose `finished` flag tells the destructor whether to keep the file. finish() comes
 * last, as it lets go of the context that appendPlanar() writes to.
 */
#include "platform/media/WavWriter.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"

#include <QFile>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace quillorbit {

struct WavWriter::State {
    QString path;
    ffmpeg::OutputContextPtr out;
    ffmpeg::PacketPtr packet;
    AVStream* stream = nullptr;  // owned by `out`
    int channels = 0;
    // Frames (not samples) written so far, which is also the next packet's timestamp.
    std::int64_t written = 0;
    bool finished = false;
};

std::unique_ptr<WavWriter> WavWriter::create(const QString& path, int sampleRate,
                                             int channelCount) {
    quietFfmpegLog();
    if (sampleRate <= 0 || channelCount < 1 || channelCount > 8) {
        throw MediaError(QStringLiteral("invalidFormat"),
                         QStringLiteral("The audio sample rate or channel count is invalid."));
    }
    auto s = std::make_unique<State>();
    s->path = path;
    s->channels = channelCount;
    const QByteArray file = path.toUtf8();
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "wav", file.constData());
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), rc);
    }
    s->out.reset(raw);
    s->stream = avformat_new_stream(s->out.get(), nullptr);
    if (s->stream == nullptr) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), AVERROR(ENOMEM));
    }
    AVCodecParameters* par = s->stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_PCM_F32LE;
    par->sample_rate = sampleRate;
    av_channel_layout_default(&par->ch_layout, channelCount);
    par->bits_per_coded_sample = 32;
    // Bytes of one frame across the channels: 8 for stereo, which at 48000 Hz makes 3072000 bits
    // per second below.
    par->block_align = 4 * channelCount;
    par->bit_rate = static_cast<int64_t>(sampleRate) * 32 * channelCount;
    // One tick is one frame, so frame counts serve as timestamps unconverted.
    s->stream->time_base = AVRational{1, sampleRate};
    // The explicit protocol keeps FFmpeg from taking a path with a colon in it for a URL of
    // another protocol.
    const QByteArray url = QByteArrayLiteral("file:") + file;
    rc = avio_open2(&s->out->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), rc);
    }
    // From here a failure also removes the new file, through the writer's destructor.
    auto writer = std::unique_ptr<WavWriter>(new WavWriter(std::move(s)));
    rc = avformat_write_header(writer->state_->out.get(), nullptr);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), rc);
    }
    writer->state_->packet = ffmpeg::allocPacket();
    return writer;
}

WavWriter::WavWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

WavWriter::~WavWriter() {
    if (!state_->finished) {
        state_->out.reset();
        QFile::remove(state_->path);
    }
}

void WavWriter::appendPlanar(const float* const* channels, std::int64_t frames) {
    State& s = *state_;
    // Bounds a packet to 8192 * 4 * 8 = 262144 bytes, so the cast to int holds. 20000 frames go
    // out as 8192, 8192 and 3616.
    constexpr std::int64_t kChunk = 8192;
    for (std::int64_t start = 0; start < frames; start += kChunk) {
        const std::int64_t n = std::min(kChunk, frames - start);
        int rc = av_new_packet(s.packet.get(), static_cast<int>(n * 4 * s.channels));
        if (rc < 0) {
            throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
        }
        auto* dst = reinterpret_cast<float*>(s.packet->data);
        for (std::int64_t i = 0; i < n; ++i) {
            for (int c = 0; c < s.channels; ++c) {
                dst[i * s.channels + c] = channels[c][start + i];
            }
        }
        s.packet->pts = s.packet->dts = s.written;
        s.packet->duration = n;
        s.packet->stream_index = s.stream->index;
        rc = av_write_frame(s.out.get(), s.packet.get());
        // av_write_frame() leaves the packet's data with the caller, so it is released here,
        // before the check that may throw.
        av_packet_unref(s.packet.get());
        if (rc < 0) {
            throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
        }
        s.written += n;
    }
}

void WavWriter::finish() {
    State& s = *state_;
    if (s.finished) {
        return;
    }
    // The close is checked too, since buffered bytes may reach the disk only then.
    int rc = av_write_trailer(s.out.get());
    if (rc >= 0) {
        rc = avio_closep(&s.out->pb);
    }
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
    }
    // Set only once both steps succeeded; after a throw the destructor still removes the file.
    s.finished = true;
    s.out.reset();
}

}  // namespace quillorbit
