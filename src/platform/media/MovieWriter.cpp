#include "platform/media/MovieWriter.h"

#include "platform/base/ExceptionBoundary.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_from_argb.h>

namespace quillorbit {

namespace {

// Video presentation times are kept at 1/90000 s: every common frame rate divides it.
constexpr int kVideoTimescale = 90000;
// Real-time mode: what was encoded is written out as a fragment at least this often (wall time).
constexpr std::chrono::milliseconds kFragmentInterval{250};
// Real-time mode: how much further than its queue's span the encoder may fall behind the frames
// accepted (for the frame it is encoding) before new frames are dropped.
constexpr std::chrono::milliseconds kVideoLagBeyondSpan{250};
// Encoded pictures kept for reuse by the converter (see freePictures_).
constexpr size_t kReusedPictures = 8;

struct VideoItem {
    QImage image;              // null once converted into `picture`
    ffmpeg::FramePtr picture;  // the encoder's YUV picture, when converted at the append
    qint64 pts = 0;            // at kVideoTimescale
};

struct AudioItem {
    std::vector<float> samples;  // interleaved
    qint64 position = 0;         // first sample's position on the track, in sample frames
};

MediaError optionError(const QString& message) {
    return MediaError(QStringLiteral("invalidOptions"), message);
}

const char* containerName(MovieContainer c) {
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

// BGRA pictures of `input` size to the encoder's YUV 4:2:0, scaled bicubically, with the matrix
// (BT.709 or BT.601) and limited range the stream is tagged with. The conversion runs in
// slices on as many threads as the encoder uses, so it keeps up with a multi-threaded encoder.
ffmpeg::SwsPtr makeConverter(QSize input, const AVCodecContext* enc) {
    ffmpeg::SwsPtr sws(sws_alloc_context());
    const auto failed = [] {
        return MediaError(QStringLiteral("conversionFailed"),
                          QStringLiteral("The frame could not be converted for encoding."));
    };
    if (!sws) {
        throw failed();
    }
    SwsContext* c = sws.get();
    av_opt_set_int(c, "srcw", input.width(), 0);
    av_opt_set_int(c, "srch", input.height(), 0);
    av_opt_set_int(c, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(c, "dstw", enc->width, 0);
    av_opt_set_int(c, "dsth", enc->height, 0);
    av_opt_set_int(c, "dst_format", enc->pix_fmt, 0);
    av_opt_set_int(c, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(c, "threads", std::max(enc->thread_count, 1), 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) {
        throw failed();
    }
    const int* coefficients =
        sws_getCoefficients(enc->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_SMPTE170M);
    sws_setColorspaceDetails(c, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    return sws;
}

// BGRA (or premultiplied, opaque) pixels of the encoded size to limited-range BT.709 4:2:0, the
// fourth byte ignored: luma per pixel, chroma from the mean of each 2 x 2 block. Weights are
// the matrix's in 1/32768 (the chroma rows sum to 0, so grey stays at 128). Width and height
// are even. The rows are written as plain loops over 32-bit lanes that the compiler turns into
// vector code (AVX2 where the processor has it).
constexpr int kBt709Shift = 15;

__attribute__((target_clones("avx2", "default"))) void bt709LumaRow(const quint32* __restrict in,
                                                                    uint8_t* __restrict out,
                                                                    int w) {
    constexpr int kYr = 5983, kYg = 20127, kYb = 2032;
    constexpr int kOffset = (16 << kBt709Shift) + (1 << (kBt709Shift - 1));
    for (int x = 0; x < w; ++x) {
        const quint32 p = in[x];
        out[x] = static_cast<uint8_t>((kYr * static_cast<int>((p >> 16) & 0xff) +
                                       kYg * static_cast<int>((p >> 8) & 0xff) +
                                       kYb * static_cast<int>(p & 0xff) + kOffset) >>
                                      kBt709Shift);
    }
}

__attribute__((target_clones("avx2", "default"))) void bt709ChromaRow(
    const quint32* __restrict top, const quint32* __restrict bottom, uint8_t* __restrict u,
    uint8_t* __restrict v, int halfWidth) {
    constexpr int kUr = -3298, kUg = -11094, kUb = 14392;
    constexpr int kVr = 14392, kVg = -13073, kVb = -1319;
    // Sums of four: two more bits to shift away.
    constexpr int kOffset = (128 << (kBt709Shift + 2)) + (1 << (kBt709Shift + 1));
    const auto channel = [](quint32 p, int shift) { return static_cast<int>((p >> shift) & 0xff); };
    for (int x = 0; x < halfWidth; ++x) {
        const quint32 a = top[2 * x];
        const quint32 b = top[2 * x + 1];
        const quint32 c = bottom[2 * x];
        const quint32 d = bottom[2 * x + 1];
        const int r = channel(a, 16) + channel(b, 16) + channel(c, 16) + channel(d, 16);
        const int g = channel(a, 8) + channel(b, 8) + channel(c, 8) + channel(d, 8);
        const int bl = channel(a, 0) + channel(b, 0) + channel(c, 0) + channel(d, 0);
        u[x] = static_cast<uint8_t>((kUr * r + kUg * g + kUb * bl + kOffset) >> (kBt709Shift + 2));
        v[x] = static_cast<uint8_t>((kVr * r + kVg * g + kVb * bl + kOffset) >> (kBt709Shift + 2));
    }
}

void bgraToBt709I420(const QImage& image, AVFrame* yuv) {
    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < h; y += 2) {
        const auto* top = reinterpret_cast<const quint32*>(image.constScanLine(y));
        const auto* bottom = reinterpret_cast<const quint32*>(image.constScanLine(y + 1));
        uint8_t* lumaTop = yuv->data[0] + static_cast<ptrdiff_t>(y) * yuv->linesize[0];
        bt709LumaRow(top, lumaTop, w);
        bt709LumaRow(bottom, lumaTop + yuv->linesize[0], w);
        bt709ChromaRow(top, bottom, yuv->data[1] + static_cast<ptrdiff_t>(y / 2) * yuv->linesize[1],
                       yuv->data[2] + static_cast<ptrdiff_t>(y / 2) * yuv->linesize[2], w / 2);
    }
}

}  // namespace

class MovieWriter::Impl {
  public:
    Impl(QString path, MovieWriterOptions options)
        : path_(std::move(path)), options_(std::move(options)) {}

    ~Impl() { stopWorker(true); }

    void open();
    AppendResult appendVideo(const QImage& frame, MediaTime time);
    AppendResult appendAudio(std::span<const float> samples, MediaTime time);
    bool readyForVideo() const;
    bool readyForAudio() const;
    void finish();
    void cancel();
    Status status() const {
        std::scoped_lock lock(mutex_);
        return status_;
    }
    QString errorMessage() const {
        std::scoped_lock lock(mutex_);
        return error_;
    }

    const QString path_;
    const MovieWriterOptions options_;
    std::atomic<qint64> droppedVideo_{0};
    std::atomic<qint64> droppedAudio_{0};
    std::atomic<qint64> droppedAudioFrames_{0};
    std::atomic<qint64> encodedVideo_{0};
    std::atomic<qint64> encodedAudio_{0};

  private:
    void openVideoEncoder();
    void openAudioEncoder();
    void run();
    void convert();
    void encodeVideo(VideoItem& item);
    void sendVideo(AVFrame* picture, qint64 pts);
    bool hasConverter() const { return options_.video.has_value(); }
    bool convertsAhead(const QImage& image) const;
    void letOldFramesGo(qint64 pts);
    bool tooFarAhead(qint64 pts) const;
    size_t oldestMovableFrame() const;
    void keepForReuse(ffmpeg::FramePtr& picture);
    ffmpeg::FramePtr convertAhead(const QImage& image, ffmpeg::FramePtr picture) const;
    void placeAudio(const AudioItem& item);
    void encodePendingAudio(bool flushAll);
    void sendFrame(AVCodecContext* enc, AVStream* stream, const AVFrame* frame);
    void writePacket(AVCodecContext* enc, AVStream* stream, AVPacket* packet);
    void writeFragmentsEveryInterval();
    void writeFragment();
    void completeFile();
    void fail(const QString& message);
    void stopWorker(bool cancel);

    // Encoder and muxer state: set up by open() before the worker starts, then worker only
    // until the worker has been joined.
    ffmpeg::OutputContextPtr format_;
    ffmpeg::CodecContextPtr videoEncoder_;
    AVStream* videoStream_ = nullptr;
    ffmpeg::SwsPtr sws_;
    QSize swsInput_;         // the picture size sws_ was made for
    ffmpeg::FramePtr bgra_;  // lends each appended picture's pixels to sws_
    ffmpeg::FramePtr yuv_;
    // Real-time mode: presentation time of the last key frame sent, and the longest stretch of
    // media time allowed without one (the key frame interval at the frame rate).
    qint64 lastKeyPts_ = -1;  // none yet
    qint64 keyIntervalTicks_ = 0;
    // Real-time mode: the last video packet, written once the next one gives its duration (a
    // fragment written in between would otherwise end on a guessed one, and the muxer would move
    // the next fragment's first picture to where that guess ends).
    ffmpeg::PacketPtr heldVideo_;
    bool hasHeldVideo_ = false;
    ffmpeg::CodecContextPtr audioEncoder_;
    AVStream* audioStream_ = nullptr;
    ffmpeg::FramePtr audioFrame_;
    ffmpeg::PacketPtr packet_;
    std::vector<float> audioPending_;  // interleaved samples not yet encoded
    qint64 audioPendingStart_ = 0;     // track position of audioPending_[0]
    bool audioStarted_ = false;

    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;   // worker waits; guarded by mutex_
    std::condition_variable spaceAvailable_;  // offline producers wait; guarded by mutex_
    std::deque<VideoItem> videoQueue_;        // guarded by mutex_
    // How many items at the front of videoQueue_ the worker may encode: with a converter, those
    // it has converted (or could not); without, all of them.
    size_t videoReady_ = 0;  // guarded by mutex_
    // Encoded pictures kept for the next appends, so a queue that fills and drains does not
    // allocate a picture per frame; at most kReusedPictures (and videoQueueCapacity) of them.
    std::vector<ffmpeg::FramePtr> freePictures_;  // guarded by mutex_
    std::deque<AudioItem> audioQueue_;            // guarded by mutex_
    qint64 audioQueuedFrames_ = 0;                // sample frames in audioQueue_; mutex_
    // Real-time bounds of the queues in media time (options_' spans); 0: none.
    qint64 videoSpanTicks_ = 0;     // at kVideoTimescale
    qint64 audioSpanFrames_ = 0;    // sample frames
    qint64 lastVideoPts_ = -1;      // guarded by mutex_
    bool firstFrameTaken_ = false;  // by the worker; guarded by mutex_
    bool encodingVideo_ = false;    // the worker took a frame and is encoding it; mutex_
    // The frame the encoder is behind by the most: the one it took last or, when it had nothing
    // left to do, the first one appended since (none before the first append); see tooFarAhead.
    qint64 lagAnchorPts_ = -1;         // guarded by mutex_
    bool finishRequested_ = false;     // guarded by mutex_
    bool cancelRequested_ = false;     // guarded by mutex_
    Status status_ = Status::Writing;  // guarded by mutex_
    QString error_;                    // guarded by mutex_
    std::thread worker_;               // started by open(), joined by stopWorker()
    // Pictures are converted to the encoder's YUV on a thread of their own, in append order,
    // between the caller and the encoding worker (see convert()), so the conversion overlaps
    // the encoding. Started by open() for a video track, joined by stopWorker().
    std::thread converter_;
    std::condition_variable conversionAvailable_;  // converter waits; guarded by mutex_

    // Real-time mode: a thread that writes what was encoded as a fragment every
    // kFragmentInterval, whatever the encoder is doing (see writeFragment()). Started by open(),
    // joined by stopWorker() before the worker finishes the file.
    std::thread fragmentWriter_;
    std::condition_variable fragmentWriterStop_;  // guarded by mutex_
    bool stopFragmentWriter_ = false;             // guarded by mutex_
    // The muxer (format_) is shared by the worker and the fragment writer from open() on; this
    // lock serialises them and guards the fields below. Never held while taking mutex_.
    std::mutex muxMutex_;
    int packetsSinceFragment_ = 0;
    std::vector<bool> streamHasPacket_;  // by stream index
    std::chrono::steady_clock::time_point firstPacketAt_;
    bool headerWritten_ = false;  // by writeFragment()
    bool fileClosed_ = false;
};

void MovieWriter::Impl::open() {
    const auto& o = options_;
    if (!o.video && !o.audio) {
        throw optionError(QStringLiteral("A movie needs a video or an audio track."));
    }
    if (o.video && o.container == MovieContainer::AppleM4A) {
        throw optionError(QStringLiteral("An M4A file cannot hold a video track."));
    }
    if (o.video && (o.video->width < 2 || o.video->height < 2 || o.video->frameRate < 1)) {
        throw optionError(QStringLiteral("The video size or frame rate is invalid."));
    }
    if (o.audio && (o.audio->sampleRate < 8000 || o.audio->sampleRate > 192000 ||
                    o.audio->channelCount < 1 || o.audio->channelCount > 8)) {
        throw optionError(QStringLiteral("The audio sample rate or channel count is invalid."));
    }
    if (o.videoQueueCapacity < 1 || o.audioQueueCapacity < 1) {
        throw optionError(QStringLiteral("The queue capacity must be at least 1."));
    }
    if (o.realTime) {
        const auto positive = [](MediaTime t) { return t.timescale > 0 && t.value > 0; };
        if (o.video && positive(o.videoQueueSpan)) {
            videoSpanTicks_ =
                av_rescale(o.videoQueueSpan.value, kVideoTimescale, o.videoQueueSpan.timescale);
        }
        if (o.audio && positive(o.audioQueueSpan)) {
            audioSpanFrames_ =
                av_rescale(o.audioQueueSpan.value, o.audio->sampleRate, o.audioQueueSpan.timescale);
        }
    }

    AVFormatContext* raw = nullptr;
    const QByteArray file = path_.toUtf8();
    int rc =
        avformat_alloc_output_context2(&raw, nullptr, containerName(o.container), file.constData());
    if (rc < 0 || raw == nullptr) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), rc < 0 ? rc : AVERROR(ENOMEM));
    }
    format_.reset(raw);
    packet_ = ffmpeg::allocPacket();

    if (o.video) {
        openVideoEncoder();
    }
    if (o.audio) {
        openAudioEncoder();
    }

    // The "file:" prefix keeps a path with a colon from naming another protocol.
    const QByteArray url = QByteArrayLiteral("file:") + file;
    rc = avio_open2(&format_->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), rc);
    }

    ffmpeg::Dictionary muxOptions;
    if (o.realTime) {
        // The index goes out with the first fragment (delay_moov), once the first packets are
        // known: its edit list then puts the AAC encoder's priming before 0, so the sound
        // starts at 0 and, with video, the video track starts at 0 too. Fragments are cut at
        // video key frames, or every second for audio alone.
        if (o.video) {
            muxOptions.set("movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof");
        } else {
            muxOptions.set("movflags", "empty_moov+delay_moov+default_base_moof");
            muxOptions.set("frag_duration", "1000000");
        }
        format_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        // A track that stops delivering must not hold the other's packets back for long.
        format_->max_interleave_delta = 1000000;
    }
    rc = avformat_write_header(format_.get(), muxOptions.address());
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("createFailed"), rc);
    }
    streamHasPacket_.assign(format_->nb_streams, false);
    if (o.realTime && o.video) {
        heldVideo_ = ffmpeg::allocPacket();
    }
    if (o.realTime) {
        fragmentWriter_ = std::thread([this] {
            catchAtBoundary([this] { writeFragmentsEveryInterval(); },
                            [this](const QString& m) { fail(m); });
        });
    }
    if (hasConverter()) {
        converter_ = std::thread([this] {
            catchAtBoundary([this] { convert(); }, [this](const QString& m) { fail(m); });
        });
    }
    worker_ = std::thread(
        [this] { catchAtBoundary([this] { run(); }, [this](const QString& m) { fail(m); }); });
}

void MovieWriter::Impl::openVideoEncoder() {
    const VideoTrackOptions& v = *options_.video;
    const bool hevc = v.codec == VideoCodec::hevc;
    const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (codec == nullptr) {
        throw MediaError(QStringLiteral("encoderUnavailable"),
                         QStringLiteral("The %1 encoder is not available.")
                             .arg(hevc ? QStringLiteral("HEVC") : QStringLiteral("H.264")));
    }
    videoEncoder_.reset(avcodec_alloc_context3(codec));
    if (!videoEncoder_) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    AVCodecContext* enc = videoEncoder_.get();
    enc->width = v.width & ~1;
    enc->height = v.height & ~1;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, kVideoTimescale};
    enc->framerate = AVRational{v.frameRate, 1};
    const int keyInterval = v.keyFrameInterval >= 1 ? v.keyFrameInterval : v.frameRate;
    enc->gop_size = keyInterval;
    enc->keyint_min = keyInterval;
    keyIntervalTicks_ = av_rescale(keyInterval, kVideoTimescale, v.frameRate);
    enc->max_b_frames = v.allowFrameReordering ? -1 : 0;
    if (v.averageBitRate > 0) {
        enc->bit_rate = v.averageBitRate;
    }
    if (v.averageBitRate > 0 && !options_.realTime) {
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
    // pass on the appending thread (see appendVideo); exports keep BT.709.
    enc->colorspace = options_.realTime ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709;
    enc->color_range = AVCOL_RANGE_MPEG;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }

    ffmpeg::Dictionary opts;
    opts.set("preset", options_.realTime ? "superfast" : "fast");
    if (options_.realTime) {
        opts.set("tune", "zerolatency");
    }
    const float q = std::clamp(v.quality, 0.0f, 1.0f);
    const QByteArray crf = QByteArray::number(40.0 - 22.0 * static_cast<double>(q), 'f', 1);
    QByteArray params;
    if (hevc) {
        // Periodic key frames only, so fragments and seek points come at the asked interval.
        params = QByteArray("scenecut=0:log-level=error:keyint=") +
                 QByteArray::number(keyInterval) + ":min-keyint=" + QByteArray::number(keyInterval);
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
    int rc = avcodec_open2(enc, codec, opts.address());
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encoderFailed"), rc);
    }
    videoStream_ = avformat_new_stream(format_.get(), nullptr);
    if (videoStream_ == nullptr) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    rc = avcodec_parameters_from_context(videoStream_->codecpar, enc);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encoderFailed"), rc);
    }
    videoStream_->time_base = enc->time_base;
    videoStream_->avg_frame_rate = enc->framerate;
    if (hevc) {
        videoStream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
    bgra_ = ffmpeg::allocFrame();
    yuv_ = ffmpeg::allocFrame();
    yuv_->format = enc->pix_fmt;
    yuv_->width = enc->width;
    yuv_->height = enc->height;
    rc = av_frame_get_buffer(yuv_.get(), 0);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), rc);
    }
}

void MovieWriter::Impl::openAudioEncoder() {
    const AudioTrackOptions& a = *options_.audio;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) {
        throw MediaError(QStringLiteral("encoderUnavailable"),
                         QStringLiteral("The AAC encoder is not available."));
    }
    audioEncoder_.reset(avcodec_alloc_context3(codec));
    if (!audioEncoder_) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    AVCodecContext* enc = audioEncoder_.get();
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = a.sampleRate;
    av_channel_layout_default(&enc->ch_layout, a.channelCount);
    enc->bit_rate = a.bitRate > 0 ? a.bitRate : 192000;
    enc->time_base = AVRational{1, a.sampleRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int rc = avcodec_open2(enc, codec, nullptr);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encoderFailed"), rc);
    }
    audioStream_ = avformat_new_stream(format_.get(), nullptr);
    if (audioStream_ == nullptr) {
        throw MediaError::fromAv(QStringLiteral("outOfMemory"), AVERROR(ENOMEM));
    }
    rc = avcodec_parameters_from_context(audioStream_->codecpar, enc);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encoderFailed"), rc);
    }
    audioStream_->time_base = enc->time_base;
    audioFrame_ = ffmpeg::allocFrame();
}

MovieWriter::AppendResult MovieWriter::Impl::appendVideo(const QImage& frame, MediaTime time) {
    if (!options_.video || frame.isNull() || time.timescale <= 0 || time.value < 0) {
        return AppendResult::Rejected;
    }
    const qint64 pts = av_rescale(time.value, kVideoTimescale, time.timescale);
    std::unique_lock lock(mutex_);
    if (status_ != Status::Writing || finishRequested_) {
        return AppendResult::Failed;
    }
    if (pts <= lastVideoPts_) {
        return AppendResult::Rejected;
    }
    const auto capacity = static_cast<size_t>(options_.videoQueueCapacity);
    if (videoQueue_.empty() && !encodingVideo_) {
        lagAnchorPts_ = pts;  // the encoder has nothing to do: it is behind no earlier frame
    }
    const bool late = options_.realTime && tooFarAhead(pts);
    if (options_.realTime && !late) {
        letOldFramesGo(pts);
    }
    if (videoQueue_.size() >= capacity || late) {
        if (options_.realTime) {
            ++droppedVideo_;
            return AppendResult::Dropped;
        }
        spaceAvailable_.wait(
            lock, [&] { return videoQueue_.size() < capacity || status_ != Status::Writing; });
        if (status_ != Status::Writing) {
            return AppendResult::Failed;
        }
    }
    lastVideoPts_ = pts;
    videoQueue_.push_back(VideoItem{frame, nullptr, pts});
    if (hasConverter()) {
        conversionAvailable_.notify_one();
    } else {
        ++videoReady_;
        workAvailable_.notify_one();
    }
    return AppendResult::Accepted;
}

// Real-time mode, under mutex_: lets the oldest queued frames go (counted as dropped) until a
// frame at `pts` keeps the frames waiting for the encoder within videoSpanTicks_, so an encoder
// that falls behind takes frames spread over the last span rather than a run of them followed by
// nothing; the movie's first frame, which sets its time zero, stays. A frame being converted may
// go too: the converter then drops its picture.
void MovieWriter::Impl::letOldFramesGo(qint64 pts) {
    if (videoSpanTicks_ == 0) {
        return;
    }
    for (;;) {
        const size_t oldest = oldestMovableFrame();
        if (videoQueue_.size() <= oldest || pts - videoQueue_[oldest].pts < videoSpanTicks_) {
            return;
        }
        const auto at = videoQueue_.begin() + static_cast<std::ptrdiff_t>(oldest);
        keepForReuse(at->picture);
        videoQueue_.erase(at);
        if (oldest < videoReady_) {
            --videoReady_;
        }
        ++droppedVideo_;
    }
}

// Real-time mode, under mutex_: whether a frame at `pts` starts kVideoLagBeyondSpan more than
// videoSpanTicks_ after the frame the encoder took last (or, when it had nothing left to do, after
// the first frame appended since): an encoder that stalls then holds the frames accepted to that,
// so a process that dies meanwhile loses no more than that of what was accepted, while frames that
// come after a pause in the source find an idle encoder behind none of them.
bool MovieWriter::Impl::tooFarAhead(qint64 pts) const {
    if (videoSpanTicks_ == 0 || lagAnchorPts_ < 0) {
        return false;
    }
    const qint64 lagTicks =
        videoSpanTicks_ + av_rescale(kVideoLagBeyondSpan.count(), kVideoTimescale, 1000);
    return pts - lagAnchorPts_ >= lagTicks;
}

// Under mutex_: the index of the oldest queued frame that may be let go for a newer one (the
// movie's first frame, until the encoder takes it, may not).
size_t MovieWriter::Impl::oldestMovableFrame() const {
    return firstFrameTaken_ ? 0 : 1;
}

// Under mutex_: keeps a picture the encoder took or that was let go for the converter to fill
// again, when no other frame shares its pixels (a repeat converted with it) and fewer than
// kReusedPictures are kept.
void MovieWriter::Impl::keepForReuse(ffmpeg::FramePtr& picture) {
    if (picture && av_frame_is_writable(picture.get()) &&
        freePictures_.size() <
            std::min(kReusedPictures, static_cast<size_t>(options_.videoQueueCapacity))) {
        freePictures_.push_back(std::move(picture));
    }
}

// The converter thread. A recording's caller appends from the thread that grabs the screen,
// which must be back for the next tick however busy the machine is: it only queues the picture,
// and this thread converts the pictures in order while the worker encodes those before them;
// an export's conversion likewise runs beside its encoding. The queue then holds YUV pictures
// (3/8 of the BGRA size) instead of the caller's images, whose memory (a screen grab's shared
// segment, an export's drawn picture) is given back as soon as each is converted. The item being
// converted is never the worker's to take (it lies past videoReady_), and only fail() or a cancel
// remove it meanwhile: both end this thread first.
void MovieWriter::Impl::convert() {
    // The image converted last and its picture: a repeated frame (a still screen delivers the
    // same image again) shares that picture instead of being converted again.
    qint64 lastKey = 0;
    ffmpeg::FramePtr lastPicture;
    std::unique_lock lock(mutex_);
    for (;;) {
        conversionAvailable_.wait(lock, [&] {
            return cancelRequested_ || finishRequested_ || status_ != Status::Writing ||
                   videoReady_ < videoQueue_.size();
        });
        if (cancelRequested_ || status_ != Status::Writing) {
            return;
        }
        if (videoReady_ == videoQueue_.size()) {
            return;  // finish requested and every queued picture converted
        }
        // The item stays at videoReady_ while the lock is let go, unless a newer frame made it
        // go (frames before it may leave as well).
        const QImage image = videoQueue_[videoReady_].image;
        const qint64 pts = videoQueue_[videoReady_].pts;
        ffmpeg::FramePtr picture;
        if (lastPicture && image.cacheKey() == lastKey) {
            picture.reset(av_frame_clone(lastPicture.get()));
        } else if (convertsAhead(image)) {
            lastPicture.reset();  // the image it was for is gone
            ffmpeg::FramePtr recycled;
            if (!freePictures_.empty()) {
                recycled = std::move(freePictures_.back());
                freePictures_.pop_back();
            }
            lock.unlock();
            picture = convertAhead(image, std::move(recycled));
            lastPicture.reset(picture ? av_frame_clone(picture.get()) : nullptr);
            lastKey = image.cacheKey();
            lock.lock();
            if (cancelRequested_ || status_ != Status::Writing) {
                return;
            }
            if (videoReady_ == videoQueue_.size() || videoQueue_[videoReady_].pts != pts) {
                keepForReuse(picture);  // the frame was let go meanwhile
                continue;
            }
        }
        // Without a picture (another format or size, or no memory for one) the worker
        // converts the image itself.
        if (picture) {
            VideoItem& item = videoQueue_[videoReady_];
            item.picture = std::move(picture);
            item.image = QImage();
        }
        ++videoReady_;
        workAvailable_.notify_one();
    }
}

// Pictures of the encoded size need no scaling: libyuv converts them for a BT.601 stream and
// bgraToBt709I420 for a BT.709 one. Both read only the encoder's fixed settings, so any thread
// may run them.
bool MovieWriter::Impl::convertsAhead(const QImage& image) const {
    const AVCodecContext* enc = videoEncoder_.get();
    const QImage::Format f = image.format();
    return (enc->colorspace == AVCOL_SPC_SMPTE170M || enc->colorspace == AVCOL_SPC_BT709) &&
           enc->pix_fmt == AV_PIX_FMT_YUV420P && image.width() == enc->width &&
           image.height() == enc->height &&
           (f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32 ||
            f == QImage::Format_RGB32);
}

// Converts `image` into `picture` (a new one when null), which no other frame shares. Null when
// no picture can be had: the worker then converts the image itself.
ffmpeg::FramePtr MovieWriter::Impl::convertAhead(const QImage& image,
                                                 ffmpeg::FramePtr picture) const {
    const AVCodecContext* enc = videoEncoder_.get();
    if (!picture) {
        picture.reset(av_frame_alloc());
        if (!picture) {
            return nullptr;
        }
        picture->format = enc->pix_fmt;
        picture->width = enc->width;
        picture->height = enc->height;
        if (av_frame_get_buffer(picture.get(), 0) < 0) {
            return nullptr;
        }
    }
    if (enc->colorspace == AVCOL_SPC_BT709) {
        bgraToBt709I420(image, picture.get());
    } else if (libyuv::ARGBToI420(image.constBits(), static_cast<int>(image.bytesPerLine()),
                                  picture->data[0], picture->linesize[0], picture->data[1],
                                  picture->linesize[1], picture->data[2], picture->linesize[2],
                                  image.width(), image.height()) != 0) {
        return nullptr;
    }
    return picture;
}

MovieWriter::AppendResult MovieWriter::Impl::appendAudio(std::span<const float> samples,
                                                         MediaTime time) {
    if (!options_.audio || time.timescale <= 0 || time.value < 0) {
        return AppendResult::Rejected;
    }
    const auto channels = static_cast<size_t>(options_.audio->channelCount);
    if (samples.size() % channels != 0) {
        return AppendResult::Rejected;
    }
    std::unique_lock lock(mutex_);
    if (status_ != Status::Writing || finishRequested_) {
        return AppendResult::Failed;
    }
    if (samples.empty()) {
        return AppendResult::Accepted;
    }
    const auto capacity = static_cast<size_t>(options_.audioQueueCapacity);
    const auto frames = static_cast<qint64>(samples.size() / channels);
    // Real-time mode: the buffers waiting for the encoder last at most audioSpanFrames_.
    const bool tooLong = audioSpanFrames_ > 0 && !audioQueue_.empty() &&
                         audioQueuedFrames_ + frames > audioSpanFrames_;
    if (audioQueue_.size() >= capacity || tooLong) {
        if (options_.realTime) {
            ++droppedAudio_;
            droppedAudioFrames_ += frames;
            return AppendResult::Dropped;
        }
        spaceAvailable_.wait(
            lock, [&] { return audioQueue_.size() < capacity || status_ != Status::Writing; });
        if (status_ != Status::Writing) {
            return AppendResult::Failed;
        }
    }
    const qint64 position = av_rescale(time.value, options_.audio->sampleRate, time.timescale);
    audioQueue_.push_back(AudioItem{std::vector<float>(samples.begin(), samples.end()), position});
    audioQueuedFrames_ += frames;
    // With a video track the worker takes the sound along when the next frame wakes it, one
    // wake-up instead of several; it is woken for sound alone once half the queue is used.
    if (!options_.video || audioQueue_.size() * 2 >= capacity ||
        (audioSpanFrames_ > 0 && audioQueuedFrames_ * 2 >= audioSpanFrames_)) {
        workAvailable_.notify_one();
    }
    return AppendResult::Accepted;
}

bool MovieWriter::Impl::readyForVideo() const {
    std::scoped_lock lock(mutex_);
    return status_ == Status::Writing && !finishRequested_ &&
           videoQueue_.size() < static_cast<size_t>(options_.videoQueueCapacity) &&
           (videoSpanTicks_ == 0 || videoQueue_.size() <= oldestMovableFrame() ||
            lastVideoPts_ - videoQueue_[oldestMovableFrame()].pts < videoSpanTicks_);
}

bool MovieWriter::Impl::readyForAudio() const {
    std::scoped_lock lock(mutex_);
    return status_ == Status::Writing && !finishRequested_ &&
           audioQueue_.size() < static_cast<size_t>(options_.audioQueueCapacity) &&
           (audioSpanFrames_ == 0 || audioQueuedFrames_ < audioSpanFrames_);
}

void MovieWriter::Impl::run() {
    for (;;) {
        VideoItem video;
        AudioItem audio;
        bool haveVideo = false;
        bool haveAudio = false;
        {
            std::unique_lock lock(mutex_);
            // The next sample in time is taken, so the muxer sees the tracks interleaved; a
            // video frame still being converted holds back the sound after it.
            const auto videoFirst = [&] {
                if (videoQueue_.empty() || audioQueue_.empty()) {
                    return !videoQueue_.empty();
                }
                const qint64 videoUs =
                    av_rescale(videoQueue_.front().pts, 1000000, kVideoTimescale);
                const qint64 audioUs =
                    av_rescale(audioQueue_.front().position, 1000000, options_.audio->sampleRate);
                return videoUs <= audioUs;
            };
            const auto workReady = [&] {
                return cancelRequested_ || status_ != Status::Writing ||
                       (videoFirst() ? videoReady_ > 0 : !audioQueue_.empty()) ||
                       (finishRequested_ && videoQueue_.empty() && audioQueue_.empty());
            };
            workAvailable_.wait(lock, workReady);
            if (options_.encoderGate && !cancelRequested_ && status_ == Status::Writing) {
                lock.unlock();
                options_.encoderGate();
                lock.lock();
                workAvailable_.wait(lock, workReady);  // what came meanwhile may be first
            }
            if (cancelRequested_ || status_ != Status::Writing) {
                return;
            }
            if (videoQueue_.empty() && audioQueue_.empty()) {
                break;  // finish requested and everything drained
            }
            if (videoFirst()) {
                video = std::move(videoQueue_.front());
                videoQueue_.pop_front();
                --videoReady_;
                firstFrameTaken_ = true;
                encodingVideo_ = true;
                lagAnchorPts_ = video.pts;
                haveVideo = true;
            } else {
                audio = std::move(audioQueue_.front());
                audioQueue_.pop_front();
                audioQueuedFrames_ -=
                    static_cast<qint64>(audio.samples.size()) / options_.audio->channelCount;
                haveAudio = true;
            }
            spaceAvailable_.notify_all();
        }
        try {
            if (haveVideo) {
                encodeVideo(video);
                std::scoped_lock lock(mutex_);
                keepForReuse(video.picture);  // none when the image was converted here
                encodingVideo_ = false;
                ++encodedVideo_;  // counted with the flag, so a caller that sees it sees both
            }
            if (haveAudio) {
                placeAudio(audio);
                encodePendingAudio(false);
            }
        } catch (...) {
            fail(quillorbit::errorMessage(std::current_exception()));
            return;
        }
    }
    try {
        completeFile();
    } catch (...) {
        fail(quillorbit::errorMessage(std::current_exception()));
        return;
    }
    std::scoped_lock lock(mutex_);
    status_ = Status::Completed;
}

void MovieWriter::Impl::encodeVideo(VideoItem& item) {
    if (item.picture) {
        sendVideo(item.picture.get(), item.pts);
        return;
    }
    QImage image = item.image;
    const QImage::Format f = image.format();
    if (f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32 &&
        f != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    AVCodecContext* enc = videoEncoder_.get();
    int rc = av_frame_make_writable(yuv_.get());
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encodeFailed"), rc);
    }
    // A picture of the encoded size in a BT.601 stream needs no scaling: libyuv converts it
    // in one pass over the pixels, ignoring their fourth byte.
    if (enc->colorspace == AVCOL_SPC_SMPTE170M && enc->pix_fmt == AV_PIX_FMT_YUV420P &&
        image.width() == enc->width && image.height() == enc->height) {
        AVFrame* yuv = yuv_.get();
        if (libyuv::ARGBToI420(image.constBits(), static_cast<int>(image.bytesPerLine()),
                               yuv->data[0], yuv->linesize[0], yuv->data[1], yuv->linesize[1],
                               yuv->data[2], yuv->linesize[2], image.width(),
                               image.height()) != 0) {
            throw MediaError(QStringLiteral("conversionFailed"),
                             QStringLiteral("The frame could not be converted for encoding."));
        }
        sendVideo(yuv, item.pts);
        return;
    }
    if (!sws_ || image.size() != swsInput_) {
        sws_ = makeConverter(image.size(), enc);
        swsInput_ = image.size();
    }
    // The converter reads the picture in place: the buffer below only lends it the image's
    // pixels for the duration of the call and frees nothing.
    AVFrame* src = bgra_.get();
    src->format = AV_PIX_FMT_BGRA;
    src->width = image.width();
    src->height = image.height();
    src->linesize[0] = static_cast<int>(image.bytesPerLine());
    src->data[0] = const_cast<uint8_t*>(image.constBits());
    src->buf[0] = av_buffer_create(
        src->data[0], static_cast<size_t>(image.sizeInBytes()), [](void*, uint8_t*) {}, nullptr,
        AV_BUFFER_FLAG_READONLY);
    if (!src->buf[0]) {
        av_frame_unref(src);
        throw MediaError(QStringLiteral("outOfMemory"),
                         QStringLiteral("There is not enough memory to encode the frame."));
    }
    rc = sws_scale_frame(sws_.get(), yuv_.get(), src);
    av_frame_unref(src);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("conversionFailed"), rc);
    }
    sendVideo(yuv_.get(), item.pts);
}

// A recording leaves frames out when the encoder falls behind, so a key frame every so many
// frames could come seconds of media apart, and with it the next fragment: in real-time mode a
// picture at least a key frame interval of media time after the last key frame is made one.
void MovieWriter::Impl::sendVideo(AVFrame* picture, qint64 pts) {
    picture->pts = pts;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    if (options_.realTime && (lastKeyPts_ < 0 || pts - lastKeyPts_ >= keyIntervalTicks_)) {
        picture->pict_type = AV_PICTURE_TYPE_I;
    }
    sendFrame(videoEncoder_.get(), videoStream_, picture);
}

void MovieWriter::Impl::placeAudio(const AudioItem& item) {
    const auto channels = static_cast<qint64>(options_.audio->channelCount);
    const qint64 frames = static_cast<qint64>(item.samples.size()) / channels;
    // Clock jitter of up to half an AAC frame is absorbed; larger gaps become silence and
    // overlaps are skipped.
    constexpr qint64 kTolerance = 512;
    const qint64 trackEnd =
        audioPendingStart_ + static_cast<qint64>(audioPending_.size()) / channels;
    qint64 skip = 0;
    if (!audioStarted_) {
        audioStarted_ = true;
        audioPending_.assign(static_cast<size_t>(item.position * channels), 0.0f);
    } else if (item.position > trackEnd + kTolerance) {
        audioPending_.resize(
            audioPending_.size() + static_cast<size_t>((item.position - trackEnd) * channels),
            0.0f);
    } else if (item.position < trackEnd - kTolerance) {
        skip = std::min(frames, trackEnd - item.position);
    }
    audioPending_.insert(audioPending_.end(), item.samples.begin() + skip * channels,
                         item.samples.end());
    encodedAudio_ += frames - skip;
}

void MovieWriter::Impl::encodePendingAudio(bool flushAll) {
    AVCodecContext* enc = audioEncoder_.get();
    const int channels = options_.audio->channelCount;
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    size_t offset = 0;
    for (;;) {
        const size_t available = (audioPending_.size() - offset) / static_cast<size_t>(channels);
        if (available == 0 || (available < static_cast<size_t>(frameSize) && !flushAll)) {
            break;
        }
        const int n = static_cast<int>(std::min(available, static_cast<size_t>(frameSize)));
        av_frame_unref(audioFrame_.get());
        audioFrame_->format = AV_SAMPLE_FMT_FLTP;
        audioFrame_->sample_rate = enc->sample_rate;
        audioFrame_->nb_samples = n;
        int rc = av_channel_layout_copy(&audioFrame_->ch_layout, &enc->ch_layout);
        if (rc >= 0) {
            rc = av_frame_get_buffer(audioFrame_.get(), 0);
        }
        if (rc < 0) {
            throw MediaError::fromAv(QStringLiteral("encodeFailed"), rc);
        }
        const float* in = audioPending_.data() + offset;
        for (int c = 0; c < channels; ++c) {
            auto* out = reinterpret_cast<float*>(audioFrame_->extended_data[c]);
            for (int i = 0; i < n; ++i) {
                out[i] = in[static_cast<size_t>(i) * static_cast<size_t>(channels) +
                            static_cast<size_t>(c)];
            }
        }
        audioFrame_->pts = audioPendingStart_;
        sendFrame(enc, audioStream_, audioFrame_.get());
        offset += static_cast<size_t>(n) * static_cast<size_t>(channels);
        audioPendingStart_ += n;
    }
    audioPending_.erase(audioPending_.begin(),
                        audioPending_.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Sends a frame (or null to drain) and writes every packet the encoder returns.
void MovieWriter::Impl::sendFrame(AVCodecContext* enc, AVStream* stream, const AVFrame* frame) {
    int rc = avcodec_send_frame(enc, frame);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("encodeFailed"), rc);
    }
    for (;;) {
        rc = avcodec_receive_packet(enc, packet_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return;
        }
        if (rc < 0) {
            throw MediaError::fromAv(QStringLiteral("encodeFailed"), rc);
        }
        if (stream == videoStream_ && (packet_->flags & AV_PKT_FLAG_KEY) != 0) {
            lastKeyPts_ = packet_->pts;
        }
        if (stream == videoStream_ && heldVideo_) {
            // Frames are never reordered in real-time mode: presentation order is coding order.
            if (hasHeldVideo_) {
                heldVideo_->duration = packet_->pts - heldVideo_->pts;
                writePacket(enc, stream, heldVideo_.get());
            }
            av_packet_move_ref(heldVideo_.get(), packet_.get());
            hasHeldVideo_ = true;
            continue;
        }
        writePacket(enc, stream, packet_.get());
    }
}

// Worker thread. Hands one packet (at the encoder's time base) to the muxer, which takes it.
void MovieWriter::Impl::writePacket(AVCodecContext* enc, AVStream* stream, AVPacket* packet) {
    av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
    packet->stream_index = stream->index;
    std::scoped_lock mux(muxMutex_);
    const int rc = av_interleaved_write_frame(format_.get(), packet);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
    }
    if (std::find(streamHasPacket_.begin(), streamHasPacket_.end(), true) ==
        streamHasPacket_.end()) {
        firstPacketAt_ = std::chrono::steady_clock::now();
    }
    streamHasPacket_[static_cast<size_t>(stream->index)] = true;
    ++packetsSinceFragment_;
}

// The fragment writer's thread: a fragment every kFragmentInterval until stopped.
void MovieWriter::Impl::writeFragmentsEveryInterval() {
    std::unique_lock lock(mutex_);
    while (!fragmentWriterStop_.wait_for(lock, kFragmentInterval,
                                         [this] { return stopFragmentWriter_; })) {
        lock.unlock();
        writeFragment();
        lock.lock();
    }
}

// Writes what the muxer holds (its interleaving queue, then the fragment being gathered) to the
// file and flushes it, so a process that dies keeps it; the encoder may be in the middle of a
// picture meanwhile. The file's header (written with the first fragment, as it holds where each
// track starts) waits until every track has a packet, or for a track that stays silent two
// intervals after the first packet: that track's first sample then sits at its start.
void MovieWriter::Impl::writeFragment() {
    int rc = 0;
    {
        std::scoped_lock mux(muxMutex_);
        if (fileClosed_ || packetsSinceFragment_ == 0) {
            return;
        }
        const bool everyTrack = std::find(streamHasPacket_.begin(), streamHasPacket_.end(),
                                          false) == streamHasPacket_.end();
        if (!headerWritten_ && !everyTrack &&
            std::chrono::steady_clock::now() - firstPacketAt_ < 2 * kFragmentInterval) {
            return;
        }
        rc = av_interleaved_write_frame(format_.get(), nullptr);
        // The first flush writes the header alone when the muxer has not written it yet; a
        // second then writes the fragment (and does nothing when the first wrote it).
        for (int i = 0; rc >= 0 && i < (headerWritten_ ? 1 : 2); ++i) {
            rc = av_write_frame(format_.get(), nullptr);
        }
        headerWritten_ = true;
        packetsSinceFragment_ = 0;
    }
    if (rc < 0) {
        fail(MediaError::fromAv(QStringLiteral("writeFailed"), rc).userMessage());
    }
}

void MovieWriter::Impl::completeFile() {
    if (videoEncoder_) {
        sendFrame(videoEncoder_.get(), videoStream_, nullptr);
        if (hasHeldVideo_) {  // the last picture lasts one frame at the frame rate
            heldVideo_->duration = av_rescale(1, kVideoTimescale, options_.video->frameRate);
            hasHeldVideo_ = false;
            writePacket(videoEncoder_.get(), videoStream_, heldVideo_.get());
        }
    }
    if (audioEncoder_) {
        encodePendingAudio(true);
        sendFrame(audioEncoder_.get(), audioStream_, nullptr);
    }
    std::scoped_lock mux(muxMutex_);
    fileClosed_ = true;
    int rc = av_write_trailer(format_.get());
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
    }
    rc = avio_closep(&format_->pb);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("writeFailed"), rc);
    }
}

void MovieWriter::Impl::fail(const QString& message) {
    std::scoped_lock lock(mutex_);
    status_ = Status::Failed;
    error_ = message;
    videoQueue_.clear();
    videoReady_ = 0;
    audioQueue_.clear();
    audioQueuedFrames_ = 0;
    stopFragmentWriter_ = true;
    workAvailable_.notify_all();
    conversionAvailable_.notify_all();
    spaceAvailable_.notify_all();
    fragmentWriterStop_.notify_all();
}

void MovieWriter::Impl::stopWorker(bool cancel) {
    {
        std::scoped_lock lock(mutex_);
        if (cancel) {
            cancelRequested_ = true;
        } else {
            finishRequested_ = true;
        }
        stopFragmentWriter_ = true;
        workAvailable_.notify_all();
        conversionAvailable_.notify_all();
        spaceAvailable_.notify_all();
        fragmentWriterStop_.notify_all();
    }
    if (fragmentWriter_.joinable()) {
        fragmentWriter_.join();
    }
    if (converter_.joinable()) {
        converter_.join();
    }
    if (worker_.joinable()) {
        worker_.join();
    }
}

void MovieWriter::Impl::finish() {
    {
        std::scoped_lock lock(mutex_);
        if (status_ == Status::Cancelled) {
            throw MediaError(QStringLiteral("cancelled"),
                             QStringLiteral("The movie was cancelled."));
        }
    }
    stopWorker(false);
    std::scoped_lock lock(mutex_);
    if (status_ == Status::Failed) {
        throw MediaError(QStringLiteral("writeFailed"), error_);
    }
}

void MovieWriter::Impl::cancel() {
    {
        std::scoped_lock lock(mutex_);
        if (status_ == Status::Completed || status_ == Status::Cancelled) {
            return;
        }
    }
    stopWorker(true);
    format_.reset();  // closes the file
    QFile::remove(path_);
    std::scoped_lock lock(mutex_);
    if (status_ != Status::Completed) {
        status_ = Status::Cancelled;
        videoQueue_.clear();
        videoReady_ = 0;
        audioQueue_.clear();
        audioQueuedFrames_ = 0;
    }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<MovieWriter> MovieWriter::create(const QString& path,
                                                 const MovieWriterOptions& options) {
    quietFfmpegLog();
    auto impl = std::make_unique<Impl>(path, options);
    try {
        impl->open();
    } catch (...) {
        impl.reset();
        QFile::remove(path);
        throw;
    }
    return std::unique_ptr<MovieWriter>(new MovieWriter(std::move(impl)));
}

MovieWriter::MovieWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MovieWriter::~MovieWriter() {
    if (impl_->status() == Status::Writing) {
        impl_->cancel();
    }
}

const MovieWriterOptions& MovieWriter::options() const {
    return impl_->options_;
}
QString MovieWriter::path() const {
    return impl_->path_;
}

MovieWriter::AppendResult MovieWriter::appendVideoFrame(const QImage& frame,
                                                        MediaTime presentationTime) {
    return impl_->appendVideo(frame, presentationTime);
}

MovieWriter::AppendResult MovieWriter::appendAudioSamples(std::span<const float> interleaved,
                                                          MediaTime presentationTime) {
    return impl_->appendAudio(interleaved, presentationTime);
}

bool MovieWriter::isReadyForVideo() const {
    return impl_->readyForVideo();
}
bool MovieWriter::isReadyForAudio() const {
    return impl_->readyForAudio();
}
void MovieWriter::finish() {
    impl_->finish();
}
void MovieWriter::cancel() {
    impl_->cancel();
}
MovieWriter::Status MovieWriter::status() const {
    return impl_->status();
}
QString MovieWriter::errorMessage() const {
    return impl_->errorMessage();
}
qint64 MovieWriter::droppedVideoFrames() const {
    return impl_->droppedVideo_;
}
qint64 MovieWriter::droppedAudioBuffers() const {
    return impl_->droppedAudio_;
}
qint64 MovieWriter::droppedAudioFrames() const {
    return impl_->droppedAudioFrames_;
}
qint64 MovieWriter::encodedVideoFrames() const {
    return impl_->encodedVideo_;
}
qint64 MovieWriter::encodedAudioFrames() const {
    return impl_->encodedAudio_;
}

}  // namespace quillorbit
