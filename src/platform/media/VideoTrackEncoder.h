#pragma once

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MovieWriterOptions.h"
#include "platform/media/PictureConverter.h"
#include "platform/media/PicturePool.h"

#include <QImage>

struct AVStream;

namespace quillorbit {

class MovieMuxer;

// The video track of a MovieWriter: an H.264 (libx264) or HEVC (libx265) encoder whose packets
// go to the muxer. Real-time mode encodes with the zero-latency settings and the BT.601 matrix;
// offline mode with a quality preset and BT.709.
//
// Threads: made on one thread, then used by one encoding thread at a time; `converter()` may be
// used by another thread as PictureConverter says, `pictures()` by any. Every function throws
// MediaError.
class VideoTrackEncoder {
  public:
    // Presentation times are kept at 1/90000 s: every common frame rate divides it.
    static constexpr int kTimescale = 90000;

    // Opens the encoder and adds its stream to `muxer` (before the muxer starts).
    VideoTrackEncoder(const VideoTrackOptions& options, bool realTime, MovieMuxer& muxer);
    ~VideoTrackEncoder();
    VideoTrackEncoder(const VideoTrackEncoder&) = delete;
    VideoTrackEncoder& operator=(const VideoTrackEncoder&) = delete;

    const PictureConverter& converter() const { return converter_; }
    // The track's YUV pictures, those encode(image) converts into among them.
    PicturePool& pictures() { return pictures_; }
    const PicturePool& pictures() const { return pictures_; }

    // Encodes a YUV picture of the encoded size (one the converter made) at `pts`.
    void encode(AVFrame* picture, qint64 pts);
    // Converts and encodes an image of any size and format at `pts`, into a picture of
    // pictures() given back once encoded.
    void encode(const QImage& image, qint64 pts);
    // Drains the encoder and writes what it held.
    void flush();

  private:
    void send(const AVFrame* frame);

    const VideoTrackOptions options_;
    const bool realTime_;
    MovieMuxer& muxer_;
    ffmpeg::CodecContextPtr encoder_;
    AVStream* stream_ = nullptr;
    PictureConverter converter_;
    PicturePool pictures_;
    ffmpeg::PacketPtr packet_;
    // Real-time mode: presentation time of the last key frame, and the longest stretch of media
    // time allowed without one (the key frame interval at the frame rate).
    qint64 lastKeyPts_ = -1;  // none yet
    qint64 keyIntervalTicks_ = 0;
    // Real-time mode: the last packet, written once the next picture to encode gives its
    // duration (a fragment written in between would otherwise end on a guessed one, and the
    // muxer would move the next fragment's first picture to where that guess ends).
    ffmpeg::PacketPtr held_;
    bool hasHeld_ = false;
};

}  // namespace quillorbit
