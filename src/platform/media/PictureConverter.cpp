#include "platform/media/PictureConverter.h"

#include "platform/media/MediaError.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_from_argb.h>

namespace quillorbit {

namespace {

MediaError conversionFailed() {
    return MediaError(QStringLiteral("conversionFailed"),
                      QStringLiteral("The frame could not be converted for encoding."));
}

bool isBgra(QImage::Format f) {
    return f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32 ||
           f == QImage::Format_RGB32;
}

// BGRA pictures of `input` size to the encoder's YUV 4:2:0, scaled bicubically, with the matrix
// (BT.709 or BT.601) and limited range the stream is tagged with. The conversion runs in
// slices on as many threads as the encoder uses, so it keeps up with a multi-threaded encoder.
ffmpeg::SwsPtr makeScaler(QSize input, const AVCodecContext* enc) {
    ffmpeg::SwsPtr sws(sws_alloc_context());
    if (!sws) {
        throw conversionFailed();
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
        throw conversionFailed();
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

// The direct way into `picture`; false when libyuv refuses.
bool convertPictureInto(const QImage& image, AVFrame* picture, const AVCodecContext* enc) {
    if (enc->colorspace == AVCOL_SPC_BT709) {
        bgraToBt709I420(image, picture);
        return true;
    }
    return libyuv::ARGBToI420(image.constBits(), static_cast<int>(image.bytesPerLine()),
                              picture->data[0], picture->linesize[0], picture->data[1],
                              picture->linesize[1], picture->data[2], picture->linesize[2],
                              image.width(), image.height()) == 0;
}

}  // namespace

PictureConverter::PictureConverter(const AVCodecContext* encoder)
    : encoder_(encoder), bgra_(ffmpeg::allocFrame()) {}

PictureConverter::~PictureConverter() = default;

bool PictureConverter::convertsDirectly(const QImage& image) const {
    const AVCodecContext* enc = encoder_;
    return (enc->colorspace == AVCOL_SPC_SMPTE170M || enc->colorspace == AVCOL_SPC_BT709) &&
           enc->pix_fmt == AV_PIX_FMT_YUV420P && image.width() == enc->width &&
           image.height() == enc->height && isBgra(image.format());
}

ffmpeg::FramePtr PictureConverter::convertDirectly(const QImage& image,
                                                   ffmpeg::FramePtr picture) const {
    const AVCodecContext* enc = encoder_;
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
    if (!convertPictureInto(image, picture.get(), enc)) {
        return nullptr;
    }
    return picture;
}

void PictureConverter::convert(const QImage& input, AVFrame* out) {
    QImage image = input;
    if (!isBgra(image.format())) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (convertsDirectly(image)) {
        if (!convertPictureInto(image, out, encoder_)) {
            throw conversionFailed();
        }
        return;
    }
    if (!sws_ || image.size() != swsInput_) {
        sws_ = makeScaler(image.size(), encoder_);
        swsInput_ = image.size();
    }
    // The scaler reads the picture in place: the buffer below only lends it the image's pixels
    // for the duration of the call and frees nothing.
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
    const int rc = sws_scale_frame(sws_.get(), out, src);
    av_frame_unref(src);
    if (rc < 0) {
        throw MediaError::fromAv(QStringLiteral("conversionFailed"), rc);
    }
}

}  // namespace quillorbit
