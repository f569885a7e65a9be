/*
 * Gives FFmpeg objects owners that free them, and holds the steps shared by code that reads or
 * writes media. Reading goes from openInput, which limits what may be opened, to openDecoder,
 * which picks a stream and opens its codec, and then to repeated feedDecoder calls that move
 * packets into that decoder. Encoding goes through encodeFrame, which hands each finished packet
 * to a callback. Failures become MediaError, with the file's path recovered from the input context
 * where there is one.
 */
#include "platform/media/FfmpegHandles.h"

#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace quillorbit::ffmpeg {

// FFmpeg's close and free functions that take a pointer's address set it to null; here that
// changes only the local copy.
void InputContextDeleter::operator()(AVFormatContext* c) const {
    avformat_close_input(&c);
}

void OutputContextDeleter::operator()(AVFormatContext* c) const {
    // avformat_free_context does not close the output file, so that is done first. Formats flagged
    // AVFMT_NOFILE do their own I/O and have no `pb` to close.
    if (c->oformat != nullptr && (c->oformat->flags & AVFMT_NOFILE) == 0) {
        avio_closep(&c->pb);
    }
    avformat_free_context(c);
}

void CodecContextDeleter::operator()(AVCodecContext* c) const {
    avcodec_free_context(&c);
}
void FrameDeleter::operator()(AVFrame* f) const {
    av_frame_free(&f);
}
void PacketDeleter::operator()(AVPacket* p) const {
    av_packet_free(&p);
}
void SwsDeleter::operator()(SwsContext* c) const {
    sws_freeContext(c);
}
void SwrDeleter::operator()(SwrContext* c) const {
    swr_free(&c);
}
void AudioFifoDeleter::operator()(AVAudioFifo* f) const {
    av_audio_fifo_free(f);
}
void FilterGraphDeleter::operator()(AVFilterGraph* g) const {
    avfilter_graph_free(&g);
}

Dictionary::~Dictionary() {
    av_dict_free(&dict_);
}

void Dictionary::set(const char* key, const char* value) {
    // With flags of 0 the dictionary copies key and value, so a temporary string may be passed,
    // and an existing entry for the key is replaced.
    av_dict_set(&dict_, key, value, 0);
}

namespace {
// Demuxers a document may lead us to: movies, audio files and sounds. No playlist, image
// sequence, concat or network demuxer is among them.
constexpr const char* kFormatWhitelist =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,wav,w64,mp3,aac,flac,ogg,aiff,caf";
}  // namespace

namespace {
// The path of an input opened by openInput, from its "file:" URL.
QString inputPath(const AVFormatContext* input) {
    const QString url = QString::fromUtf8(input->url != nullptr ? input->url : "");
    // Undoes the prefix openInput adds: "file:/a/b.mov" gives "/a/b.mov".
    return url.startsWith(QLatin1String("file:")) ? url.mid(5) : url;
}

QString frameLimitText() {
    // The second placeholder stands twice in the text, and one arg() call fills both.
    return QStringLiteral("%1 pixels on a side or %2 × %2 pixels in all")
        .arg(kMaxFrameSide)
        .arg(8192);
}
}  // namespace

bool isDecodableFrameSize(long long width, long long height) {
    // The side checks come first and bound the product. A size of 0 passes, so a stream that does
    // not state its size is left to the decoder's own `max_pixels` limit.
    return width <= kMaxFrameSide && height <= kMaxFrameSide && width * height <= kMaxFramePixels;
}

InputContextPtr openInput(const QString& path) {
    quietFfmpegLog();
    std::error_code ec;
    const auto status = std::filesystem::status(QFile::encodeName(path).toStdString(), ec);
    // Opening a named pipe could block until something writes to it. A missing file, or a status
    // that can't be read, goes on to avformat_open_input, whose error then says what is wrong.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw MediaError(QStringLiteral("openFailed"),
                         QStringLiteral("“%1” is not a regular file and can’t be read as media.")
                             .arg(QFileInfo(path).fileName()));
    }
    Dictionary options;
    // These limits also hold for what the demuxer itself opens, so a file's content cannot lead to
    // a network address.
    options.set("protocol_whitelist", "file");
    options.set("format_whitelist", kFormatWhitelist);
    // The "file:" prefix keeps a path with a colon from naming another protocol.
    const QByteArray url = QByteArrayLiteral("file:") + path.toUtf8();
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, url.constData(), nullptr, options.address());
    if (rc < 0) {
        throw MediaError::damaged(QStringLiteral("openFailed"), path, rc);
    }
    // Ownership starts only here because avformat_open_input frees the context itself when it
    // fails.
    InputContextPtr ctx(raw);
    // Probing decodes a few frames: none of them may be larger than a decoder would allow.
    std::vector<Dictionary> streamOptions(ctx->nb_streams);
    // FFmpeg wants a plain array with one dictionary pointer per stream, so the pointers are lent
    // out of their owners for the call.
    std::vector<AVDictionary*> streamDicts;
    for (Dictionary& d : streamOptions) {
        d.set("max_pixels", std::to_string(kMaxFramePixels).c_str());
        streamDicts.push_back(*d.address());
    }
    rc = avformat_find_stream_info(ctx.get(), streamDicts.empty() ? nullptr : streamDicts.data());
    // The call may have replaced the dictionaries it was given (options left unused).
    for (std::size_t i = 0; i < streamOptions.size(); ++i) {
        *streamOptions[i].address() = streamDicts[i];
    }
    if (rc < 0) {
        throw MediaError::damaged(QStringLiteral("openFailed"), path, rc);
    }
    return ctx;
}

// The clockwise rotation that shows a stream's picture upright, from its display matrix.
int streamRotation(const AVStream* stream) {
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    // No matrix means the picture is stored upright.
    if (matrix == nullptr) {
        return 0;
    }
    const double ccw = av_display_rotation_get(matrix);
    // FFmpeg gives NaN for a matrix that has no usable rotation.
    if (std::isnan(ccw)) {
        return 0;
    }
    // The matrix angle is counterclockwise, hence the sign change; % keeps the sign in C++, so a
    // negative result is moved into 0...359. An angle of 90 becomes -90, then 270.
    int cw = static_cast<int>(std::lround(-ccw)) % 360;
    if (cw < 0) {
        cw += 360;
    }
    // Rounds to the nearest quarter turn: 314 gives 270, and 350 gives 360, which the last % turns
    // into 0.
    return (cw + 45) / 90 * 90 % 360;
}

StreamDecoder openDecoder(AVFormatContext* input, int mediaType, const QString& missingCase,
                          const QString& missingMessage, int threadType, int threadCount) {
    const AVCodec* codec = nullptr;
    StreamDecoder d;
    // Returns a stream index or a negative error, and sets `codec` to the decoder for that stream.
    d.streamIndex =
        av_find_best_stream(input, static_cast<AVMediaType>(mediaType), -1, -1, &codec, 0);
    if (d.streamIndex == AVERROR_STREAM_NOT_FOUND) {
        // Having no such stream is reported in the caller's words, apart from a stream that exists
        // but can't be decoded.
        throw MediaError(missingCase, missingMessage);
    }
    if (d.streamIndex < 0 || codec == nullptr) {
        throw decoderFailed(input, d.streamIndex < 0 ? d.streamIndex : AVERROR_DECODER_NOT_FOUND);
    }
    const AVCodecParameters* par = input->streams[d.streamIndex]->codecpar;
    // Checked before a decoder is allocated, so the message can name the actual size.
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !isDecodableFrameSize(par->width, par->height)) {
        throw MediaError(QStringLiteral("frameTooLarge"),
                         QStringLiteral("The video “%1” has frames of %2 × %3 pixels; frames "
                                        "larger than %4 can’t be read.")
                             .arg(QFileInfo(inputPath(input)).fileName())
                             .arg(par->width)
                             .arg(par->height)
                             .arg(frameLimitText()));
    }
    d.decoder.reset(avcodec_alloc_context3(codec));
    if (!d.decoder) {
        throw decoderFailed(input, AVERROR(ENOMEM));
    }
    int rc =
        avcodec_parameters_to_context(d.decoder.get(), input->streams[d.streamIndex]->codecpar);
    if (rc < 0) {
        throw decoderFailed(input, rc);
    }
    d.decoder->thread_count = std::max(threadCount, 0);  // 0: one per core
    // A frame that grows mid-stream is refused by the decoder instead of allocated.
    d.decoder->max_pixels = kMaxFramePixels;
    // 0 leaves FFmpeg's own choice of threading. Like the other fields, it has to be set before
    // avcodec_open2.
    if (threadType != 0) {
        d.decoder->thread_type = threadType;
    }
    rc = avcodec_open2(d.decoder.get(), codec, nullptr);
    if (rc < 0) {
        throw decoderFailed(input, rc);
    }
    return d;
}

// Reads one packet and passes it on if it belongs to the stream. True means the caller should try
// to receive frames again, not that one is ready. Call it only once the decoder has asked for more
// input: a full decoder answers EAGAIN, which is thrown here as a failure.
bool feedDecoder(AVFormatContext* input, AVCodecContext* decoder, AVPacket* packet, int streamIndex,
                 bool& inputEnded) {
    int rc = av_read_frame(input, packet);
    if (rc == AVERROR_EOF) {
        // The first end of file sends a null packet, so the decoder gives up the frames it still
        // holds, and returns true to let the caller fetch them. The next one returns false. The
        // caller keeps `inputEnded` between calls.
        if (inputEnded) {
            return false;
        }
        inputEnded = true;
        avcodec_send_packet(decoder, nullptr);
        return true;
    }
    if (rc < 0) {
        throw decoderFailed(input, rc);
    }
    if (packet->stream_index == streamIndex) {
        rc = avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        // A damaged packet is passed over and reading goes on with the next; other errors end it.
        if (rc < 0 && rc != AVERROR_INVALIDDATA) {
            throw decoderFailed(input, rc);
        }
    } else {
        av_packet_unref(packet);
    }
    return true;
}

// Returns the error instead of throwing it, so each call site has a visible throw.
MediaError decoderFailed(const AVFormatContext* input, int averror) {
    return MediaError::damaged(QStringLiteral("decoderFailed"), inputPath(input), averror);
}

MediaError decoderFailed(const AVFormatContext* input, const QString& reason) {
    return MediaError::damaged(QStringLiteral("decoderFailed"), inputPath(input), reason);
}

void encodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet,
                 const std::function<void(AVPacket*)>& onPacket) {
    // A null frame starts draining. Each successful call empties the encoder below, so the next
    // frame finds room.
    int rc = avcodec_send_frame(encoder, frame);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encodeFailed"), rc);
    }
    for (;;) {
        rc = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder needs another frame before it can give a packet; EOF means it
        // is fully drained.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return;
        }
        if (rc < 0) {
            throw MediaError::fromAv(QStringLiteral("encodeFailed"), rc);
        }
        // avcodec_receive_packet clears the packet before filling it again, so the callback must
        // take what it needs before it returns.
        onPacket(packet);
    }
}

FramePtr allocFrame() {
    FramePtr f(av_frame_alloc());
    if (!f) {
        // av_frame_alloc reports failure only by null, so the error code is supplied here. The
        // frame has no sample or picture buffers yet.
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    return f;
}

PacketPtr allocPacket() {
    PacketPtr p(av_packet_alloc());
    if (!p) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    return p;
}

}  // namespace quillorbit::ffmpeg
