/*
 * Turns raw camera buffers into pictures of one fixed size. create() checks the sizes and opens a
 * codec if the format needs one. decode() then takes one of two paths, reading YUYV bytes in place
 * or sending a JPEG through the codec, and both end in convert(), which scales and changes the
 * pixel format. The packet, the frame and the scaler are reused from call to call.
 */
#include "platform/capture/CameraFrameDecoder.h"

#include "platform/capture/CaptureBackendError.h"
#include "platform/media/FfmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace quillorbit {

class CameraFrameDecoder::Impl {
  public:
    Impl(CameraPixelFormat format, QSize input, QSize output)
        : format_(format), input_(input), output_(output) {}

    // Leaves the codec, frame and packet null for YUYV, whose path through decode() does not touch
    // them.
    void open() {
        if (format_ != CameraPixelFormat::Mjpeg) {
            return;
        }
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        if (!codec) {
            throw CaptureBackendError(QStringLiteral("decoderUnavailable"),
                                      QStringLiteral("No MJPEG decoder is available."));
        }
        codec_.reset(avcodec_alloc_context3(codec));
        frame_ = ffmpeg::allocFrame();
        packet_ = ffmpeg::allocPacket();
        // The null test comes first, so a failed allocation never reaches avcodec_open2 and ends
        // in the same error.
        if (!codec_ || avcodec_open2(codec_.get(), codec, nullptr) < 0) {
            throw CaptureBackendError(QStringLiteral("decoderUnavailable"),
                                      QStringLiteral("The MJPEG decoder could not be opened."));
        }
    }

    QImage decode(std::span<const uchar> data) {
        if (format_ == CameraPixelFormat::Yuyv) {
            // Two bytes per pixel: 1280 x 720 needs 1,843,200 bytes. With a shorter buffer the
            // scaler would read past its end.
            const qsizetype needed = qsizetype(input_.width()) * input_.height() * 2;
            if (qsizetype(data.size()) < needed) {
                return {};
            }
            const uint8_t* planes[4] = {data.data(), nullptr, nullptr, nullptr};
            const int strides[4] = {input_.width() * 2, 0, 0, 0};
            return convert(AV_PIX_FMT_YUYV422, input_, planes, strides);
        }
        av_packet_unref(packet_.get());
        // av_new_packet adds the padding that libavcodec may read beyond the data. The caller's
        // span does not promise such padding, hence the copy.
        if (av_new_packet(packet_.get(), static_cast<int>(data.size())) < 0) {
            return {};
        }
        std::copy(data.begin(), data.end(), packet_->data);
        if (avcodec_send_packet(codec_.get(), packet_.get()) < 0) {
            return {};
        }
        av_frame_unref(frame_.get());
        if (avcodec_receive_frame(codec_.get(), frame_.get()) < 0) {
            return {};
        }
        const uint8_t* planes[4] = {frame_->data[0], frame_->data[1], frame_->data[2],
                                    frame_->data[3]};
        const int strides[4] = {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2],
                                frame_->linesize[3]};
        // Size and pixel format come from the decoded frame and not from input_, because the JPEG
        // itself decides them.
        return convert(static_cast<AVPixelFormat>(frame_->format),
                       QSize(frame_->width, frame_->height), planes, strides);
    }

  private:
    QImage convert(AVPixelFormat format, QSize size, const uint8_t* const planes[4],
                   const int strides[4]) {
        if (size.isEmpty()) {
            return {};
        }
        // sws_getCachedContext returns the old context if the parameters still match, and
        // otherwise frees it and makes another. release() gives up ownership first, or reset()
        // would free the old context a second time.
        sws_.reset(sws_getCachedContext(sws_.release(), size.width(), size.height(), format,
                                        output_.width(), output_.height(), AV_PIX_FMT_BGRA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws_) {
            return {};
        }
        // On a little-endian machine Format_RGB32 lies in memory as B, G, R and a fourth byte, the
        // layout of AV_PIX_FMT_BGRA, so the scaler can write straight into the image.
        QImage image(output_, QImage::Format_RGB32);
        if (image.isNull()) {
            return {};
        }
        uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        if (sws_scale(sws_.get(), planes, strides, 0, size.height(), dst, dstStride) <= 0) {
            return {};
        }
        return image;
    }

    const CameraPixelFormat format_;
    const QSize input_;
    const QSize output_;
    ffmpeg::CodecContextPtr codec_;
    ffmpeg::FramePtr frame_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::SwsPtr sws_;
};

CameraFrameDecoder::CameraFrameDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CameraFrameDecoder::~CameraFrameDecoder() = default;

std::unique_ptr<CameraFrameDecoder> CameraFrameDecoder::create(CameraPixelFormat format,
                                                               QSize inputSize, QSize outputSize) {
    if (inputSize.isEmpty() || outputSize.isEmpty()) {
        throw CaptureBackendError(QStringLiteral("invalidSize"),
                                  QStringLiteral("The camera picture size is empty."));
    }
    auto impl = std::make_unique<Impl>(format, inputSize, outputSize);
    // If this throws, impl is destroyed with whatever it had set up, and the caller gets no
    // half-opened decoder.
    impl->open();
    return std::unique_ptr<CameraFrameDecoder>(new CameraFrameDecoder(std::move(impl)));
}

QImage CameraFrameDecoder::decode(std::span<const uchar> data) {
    return impl_->decode(data);
}

}  // namespace quillorbit
