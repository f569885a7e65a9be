/*
 * Turns a sequence of images into a looping GIF file by passing each through a filter graph that
 * reduces it to a palette, then through the GIF encoder and muxer. An added image enters the
 * graph's source; whatever the graph has ready is pulled from its sink, encoded and written in the
 * same call, and what it holds back comes out later or at the flush. All calls share one state,
 * whose running start time stamps the frames. Finishing drains the graph, then the encoder, then
 * the muxer, in that order, and only success there keeps the file.
 */
#include "platform/media/GifEncoder.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"

#include <QFile>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace quillorbit {

namespace {

MediaError createError(int rc) {
    return MediaError::fromAv(QStringLiteral("createFailed"), rc);
}
MediaError writeError(int rc) {
    return MediaError::fromAv(QStringLiteral("writeFailed"), rc);
}

// Frame times are counted in hundredths of a second.
constexpr int kHundredths = 100;

// BGRA in, one palette per frame out: palettegen in single-frame mode feeds paletteuse, which
// takes a new palette with every frame.
constexpr const char* kFilter =
    "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];"
    "[b][p]paletteuse=new=1";

}  // namespace

// Everything one open GIF needs. The filter contexts and the stream are borrowed from `graph` and
// `out`, so they are invalid once those are reset.
struct GifEncoder::State {
    QString path;
    int width = 0;
    int height = 0;
    int frames = 0;
    qint64 start = 0;   // where the next frame starts, in hundredths of a second
    int lastDelay = 0;  // of the frame added last
    // Whether a trailer is still owed: set after the header is written, cleared once the trailer
    // was attempted.
    bool headerWritten = false;
    bool finished = false;
    ffmpeg::FilterGraphPtr graph;
    AVFilterContext* source = nullptr;  // owned by graph
    AVFilterContext* sink = nullptr;    // owned by graph
    ffmpeg::CodecContextPtr encoder;
    ffmpeg::OutputContextPtr out;
    AVStream* stream = nullptr;  // owned by out
    // An empty frame and packet filled anew on every round of the drain loops, which saves
    // allocating them per frame.
    ffmpeg::FramePtr filtered;
    ffmpeg::PacketPtr packet;
};

std::unique_ptr<GifEncoder> GifEncoder::create(const QString& path, int width, int height) {
    quietFfmpegLog();
    // GIF stores width and height in 16 bits, hence 65535. Checking first means a bad size leaves
    // an existing file at `path` untouched.
    if (width < 2 || height < 2 || width > 65535 || height > 65535) {
        throw MediaError(QStringLiteral("invalidFormat"),
                         QStringLiteral("The GIF size is invalid."));
    }
    auto s = std::make_unique<State>();
    s->path = path;
    s->width = width;
    s->height = height;

    // Filters.
    s->graph.reset(avfilter_graph_alloc());
    if (!s->graph) {
        throw createError(AVERROR(ENOMEM));
    }
    // The source must be told exactly what addFrame sends: BGRA of this size, with times in 1/100
    // s. A size of 640 by 360 gives "video_size=640x360" and "time_base=1/100".
    const QByteArray sourceArgs = QStringLiteral(
                                      "video_size=%1x%2:pix_fmt=%3:time_base=1/%4:"
                                      "pixel_aspect=1/1")
                                      .arg(width)
                                      .arg(height)
                                      .arg(static_cast<int>(AV_PIX_FMT_BGRA))
                                      .arg(kHundredths)
                                      .toLatin1();
    int rc = avfilter_graph_create_filter(&s->source, avfilter_get_by_name("buffer"), "in",
                                          sourceArgs.constData(), nullptr, s->graph.get());
    if (rc >= 0) {
        rc = avfilter_graph_create_filter(&s->sink, avfilter_get_by_name("buffersink"), "out",
                                          nullptr, nullptr, s->graph.get());
    }
    if (rc < 0) {
        throw createError(rc);
    }
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (outputs == nullptr || inputs == nullptr) {
        // Either allocation may have succeeded, so both are freed; freeing a null one does
        // nothing.
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        throw createError(AVERROR(ENOMEM));
    }
    // The names are seen from the graph being parsed: the source's output feeds its unlabelled
    // first input, known as "in", and its unlabelled last output, "out", feeds the sink.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = s->source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s->sink;
    rc = avfilter_graph_parse_ptr(s->graph.get(), kFilter, &inputs, &outputs, nullptr);
    // Parsing leaves in both lists whatever it did not link, so they are freed here before `rc` is
    // looked at, on success and failure alike.
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    if (rc >= 0) {
        rc = avfilter_graph_config(s->graph.get(), nullptr);
    }
    if (rc < 0) {
        throw createError(rc);
    }

    // Encoder.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (codec == nullptr) {
        throw MediaError(QStringLiteral("createFailed"),
                         QStringLiteral("The GIF encoder is not available."));
    }
    s->encoder.reset(avcodec_alloc_context3(codec));
    if (!s->encoder) {
        throw createError(AVERROR(ENOMEM));
    }
    s->encoder->width = width;
    s->encoder->height = height;
    // paletteuse puts out palette images, so the encoder takes its frames as they are.
    s->encoder->pix_fmt = AV_PIX_FMT_PAL8;
    // Times in hundredths of a second, the GIF's own unit: a frame's delay is the distance to
    // the next frame's start, so the delays given are written unchanged.
    s->encoder->time_base = AVRational{1, kHundredths};

    // File.
    const QByteArray file = path.toUtf8();
    AVFormatContext* raw = nullptr;
    rc = avformat_alloc_output_context2(&raw, nullptr, "gif", file.constData());
    if (rc < 0) {
        throw createError(rc);
    }
    s->out.reset(raw);
    // The encoder reads this flag when it is opened, so the muxer has to exist before
    // avcodec_open2.
    if ((s->out->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        s->encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    rc = avcodec_open2(s->encoder.get(), codec, nullptr);
    if (rc < 0) {
        throw createError(rc);
    }
    s->stream = avformat_new_stream(s->out.get(), nullptr);
    if (s->stream == nullptr) {
        throw createError(AVERROR(ENOMEM));
    }
    // Copied after opening, when the encoder's parameters, any extra data included, are final.
    rc = avcodec_parameters_from_context(s->stream->codecpar, s->encoder.get());
    if (rc < 0) {
        throw createError(rc);
    }
    s->stream->time_base = s->encoder->time_base;
    const QByteArray url = QByteArrayLiteral("file:") + file;
    // Opening empties a file that is already there, so it waits until the filters and the encoder
    // are set up: a failure in those leaves the old file as it was.
    rc = avio_open2(&s->out->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (rc < 0) {
        throw createError(rc);
    }
    // From here a throw runs the destructor, which removes the file just opened. With
    // `headerWritten` still false it writes no trailer.
    auto encoder = std::unique_ptr<GifEncoder>(new GifEncoder(std::move(s)));
    State& st = *encoder->state_;
    ffmpeg::Dictionary muxerOptions;
    muxerOptions.set("loop", "0");  // loop for ever
    rc = avformat_write_header(st.out.get(), muxerOptions.address());
    if (rc < 0) {
        throw createError(rc);
    }
    st.headerWritten = true;
    st.filtered = ffmpeg::allocFrame();
    st.packet = ffmpeg::allocPacket();
    return encoder;
}

GifEncoder::GifEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

// After a failed trailer `headerWritten` is already false, so the trailer is not tried twice, but
// the file still goes.
GifEncoder::~GifEncoder() {
    if (!state_->finished) {
        if (state_->headerWritten) {
            // The muxer holds the last packet back until its trailer; writing the trailer is
            // the only way to release it.
            av_write_trailer(state_->out.get());
        }
        state_->out.reset();
        QFile::remove(state_->path);
    }
}

int GifEncoder::frameCount() const {
    return state_->frames;
}

void GifEncoder::addFrame(const QImage& image, int delay) {
    State& s = *state_;
    // A delay of 0 would give the next frame the same start time as this one.
    if (delay < 1 || delay > 65535) {
        throw MediaError(QStringLiteral("invalidFormat"),
                         QStringLiteral("The GIF frame delay is invalid."));
    }
    // On a little-endian machine this format lies in memory as B, G, R, A, the byte order the
    // graph's source was set up for.
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.width() != s.width || argb.height() != s.height) {
        argb = argb.scaled(s.width, s.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    ffmpeg::FramePtr frame = ffmpeg::allocFrame();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = s.width;
    frame->height = s.height;
    int rc = av_frame_get_buffer(frame.get(), 0);
    if (rc < 0) {
        throw writeError(rc);
    }
    // Copied row by row because the frame's rows may be padded: at width 101 a row has 404 bytes
    // of pixels, while `linesize` can be larger.
    for (int y = 0; y < s.height; ++y) {
        std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                    argb.constScanLine(y), static_cast<size_t>(s.width) * 4);
    }
    // Delays 5, 10 and 7 give starts 0, 5 and 15; the 7 survives only in `lastDelay`, as no later
    // start shows it.
    frame->pts = s.start;
    rc = av_buffersrc_add_frame_flags(s.source, frame.get(), 0);
    if (rc < 0) {
        throw writeError(rc);
    }
    // Counted only once the graph has taken the frame, so one refused before this point does not
    // shift the start of the next.
    ++s.frames;
    s.start += delay;
    s.lastDelay = delay;
    filterAndEncode(false);
}

void GifEncoder::filterAndEncode(bool flush) {
    State& s = *state_;
    for (;;) {
        int rc = av_buffersink_get_frame(s.sink, s.filtered.get());
        // EAGAIN means the graph wants another image first, EOF that it is drained after finish
        // ended its input.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            break;
        }
        if (rc < 0) {
            throw writeError(rc);
        }
        rc = avcodec_send_frame(s.encoder.get(), s.filtered.get());
        // The encoder keeps its own reference, so ours is dropped before the result is checked;
        // the next pull then gets an empty frame even after an error.
        av_frame_unref(s.filtered.get());
        if (rc < 0) {
            throw writeError(rc);
        }
        writePackets();
    }
    if (flush) {
        // A null frame ends the encoder's input, so it accepts no frame after this; the packets it
        // still held follow.
        const int rc = avcodec_send_frame(s.encoder.get(), nullptr);
        if (rc < 0) {
            throw writeError(rc);
        }
        writePackets();
    }
}

void GifEncoder::writePackets() {
    State& s = *state_;
    for (;;) {
        int rc = avcodec_receive_packet(s.encoder.get(), s.packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return;
        }
        if (rc < 0) {
            throw writeError(rc);
        }
        // Writing the header may change the stream's time base, so the times are converted even
        // though both were set to 1/100.
        av_packet_rescale_ts(s.packet.get(), s.encoder->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        // Takes over the packet's data and leaves the packet blank, ready for the next receive.
        rc = av_interleaved_write_frame(s.out.get(), s.packet.get());
        if (rc < 0) {
            throw writeError(rc);
        }
    }
}

void GifEncoder::finish() {
    State& s = *state_;
    if (s.finished) {
        return;
    }
    // A null frame marks the end of input, which makes the graph release the frames it was holding
    // back.
    int rc = av_buffersrc_add_frame_flags(s.source, nullptr, 0);
    if (rc < 0) {
        throw writeError(rc);
    }
    filterAndEncode(true);
    // The muxer gives each frame the distance to the next one; the last has no next, so its
    // delay is given outright.
    if (s.frames > 0) {
        // Has to come before the trailer, which writes the packet the muxer held back.
        rc = av_opt_set_int(s.out->priv_data, "final_delay", s.lastDelay, 0);
        if (rc < 0) {
            throw writeError(rc);
        }
    }
    rc = av_write_trailer(s.out.get());
    s.headerWritten = false;  // the trailer is written once, even when it fails
    if (rc >= 0) {
        // Closed here rather than left to the destructor, so a failure that shows only on closing
        // is still thrown.
        rc = avio_closep(&s.out->pb);
    }
    if (rc < 0) {
        throw writeError(rc);
    }
    // Set last: a throw anywhere above leaves it false, and the destructor then removes the
    // incomplete file.
    s.finished = true;
    s.out.reset();
}

}  // namespace quillorbit
