#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <span>

namespace quillorbit {

enum class CameraPixelFormat {
    Mjpeg,  // one JPEG picture per buffer
    Yuyv,   // packed 4:2:2, Y0 U Y1 V
};

// Turns the camera's buffers into BGRA pictures of one output size (decoding MJPEG with
// libavcodec, converting and scaling with libswscale). One thread at a time.
class CameraFrameDecoder {
  public:
    // Throws CaptureBackendError when a size is empty or the decoder cannot be opened.
    [[nodiscard]] static std::unique_ptr<CameraFrameDecoder> create(CameraPixelFormat format,
                                                                    QSize inputSize,
                                                                    QSize outputSize);
    ~CameraFrameDecoder();
    CameraFrameDecoder(const CameraFrameDecoder&) = delete;
    CameraFrameDecoder& operator=(const CameraFrameDecoder&) = delete;

    // The picture in `data` as a Format_RGB32 image of the output size, or a null image when
    // the buffer is truncated or cannot be decoded (a camera sends such frames now and then).
    QImage decode(std::span<const uchar> data);

  private:
    class Impl;
    explicit CameraFrameDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillorbit
