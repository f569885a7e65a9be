#pragma once

#include "platform/media/FfmpegHandles.h"

#include <QImage>
#include <QSize>

struct AVCodecContext;
struct AVFrame;

namespace quillorbit {

// Turns BGRA pictures into a video encoder's YUV 4:2:0, with the matrix (BT.709 or BT.601) and
// the limited range its stream is tagged with. Pictures of the encoded size in a BGRA format go
// the direct way (libyuv for BT.601, a vectorised pass for BT.709: no scaling, the fourth byte
// ignored), which any thread may take at once; other sizes and formats are scaled and converted
// by libswscale, one thread at a time.
class PictureConverter {
  public:
    // Reads the size, pixel format and matrix of `encoder`, which is opened and outlives this.
    explicit PictureConverter(const AVCodecContext* encoder);
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // Whether `image` goes the direct way. Any thread.
    bool convertsDirectly(const QImage& image) const;
    // Converts an image that goes the direct way into `picture` (a new one of the encoded size
    // when null), which no other frame may share. Null when no picture can be had. Any thread.
    ffmpeg::FramePtr convertDirectly(const QImage& image, ffmpeg::FramePtr picture) const;
    // Converts any image into `out` (writable, of the encoded size). One thread at a time.
    // Throws MediaError.
    void convert(const QImage& image, AVFrame* out);

  private:
    const AVCodecContext* encoder_;
    // Used by convert() only:
    ffmpeg::SwsPtr sws_;
    QSize swsInput_;         // the picture size sws_ was made for
    ffmpeg::FramePtr bgra_;  // lends each picture's pixels to sws_
};

}  // namespace quillorbit
