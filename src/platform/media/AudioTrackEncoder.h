#pragma once

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MovieWriterOptions.h"

#include <span>
#include <vector>

struct AVStream;

namespace quillorbit {

class MovieMuxer;

// The AAC track of a MovieWriter: samples are placed on the track at their position by the rule
// of AudioPlacement (a gap before them filled with silence, samples overlapping what is already
// placed skipped, clock jitter of up to half an AAC frame absorbed), and encoded a whole AAC
// frame at a time.
//
// Threads: made on one thread, then used by one encoding thread at a time. Every function throws
// MediaError.
class AudioTrackEncoder {
  public:
    // Opens the encoder and adds its stream to `muxer` (before the muxer starts).
    AudioTrackEncoder(const AudioTrackOptions& options, MovieMuxer& muxer);
    ~AudioTrackEncoder();
    AudioTrackEncoder(const AudioTrackEncoder&) = delete;
    AudioTrackEncoder& operator=(const AudioTrackEncoder&) = delete;

    // Places interleaved samples whose first one belongs at `position` (in sample frames from
    // the track's start) and encodes every whole AAC frame; gives the sample frames placed (those
    // not left out as overlapping; silence put before them not included).
    qint64 place(std::span<const float> interleaved, qint64 position);
    // Encodes what is left and drains the encoder.
    void flush();

  private:
    void encodePending(bool flushAll);
    void send(const AVFrame* frame);

    const int channels_;
    MovieMuxer& muxer_;
    ffmpeg::CodecContextPtr encoder_;
    AVStream* stream_ = nullptr;
    ffmpeg::FramePtr frame_;
    ffmpeg::PacketPtr packet_;
    std::vector<float> pending_;  // interleaved samples not yet encoded
    qint64 pendingStart_ = 0;     // track position of pending_[0]
    bool started_ = false;
};

}  // namespace quillorbit
