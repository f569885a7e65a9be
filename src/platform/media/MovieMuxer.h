#pragma once

#include "platform/media/FfmpegHandles.h"
#include "platform/media/MovieWriterOptions.h"

#include <QString>

#include <chrono>
#include <mutex>
#include <vector>

struct AVCodecContext;
struct AVPacket;
struct AVStream;

namespace quillorbit {

// The container of a MovieWriter: one libavformat output that the writer's encoding threads hand
// their packets to, each packet in its own stream's time order; libavformat interleaves the
// streams. In real-time mode the file is fragmented and `writeFragment` writes out what it holds,
// each write flushed to disk, so a process that dies keeps it.
//
// Threads: set up (constructor, addStream, start) on one thread before any packet; from then on
// `write`, `writeFragment` and `complete` may come from any thread, serialised by one lock that
// is never held while taking another. Every function throws MediaError with FFmpeg's message.
class MovieMuxer {
  public:
    // Allocates the output of `container` for `path` (no file is made yet).
    MovieMuxer(const QString& path, MovieContainer container);
    ~MovieMuxer();
    MovieMuxer(const MovieMuxer&) = delete;
    MovieMuxer& operator=(const MovieMuxer&) = delete;

    // Whether encoders must put their parameter sets in the stream's header (extradata).
    bool wantsGlobalHeader() const;
    // A stream for packets of `encoder` (opened), at the encoder's time base.
    AVStream* addStream(const AVCodecContext* encoder);
    // Creates the file and writes what comes before the first packet. Real-time: the file is
    // fragmented (at video key frames, or every second without video) and its index goes out
    // with the first fragment.
    void start(bool realTime, bool hasVideo);

    // Takes one packet of `encoder`'s `stream`, at the encoder's time base.
    void write(AVPacket* packet, const AVCodecContext* encoder, AVStream* stream);
    // Real-time mode: writes what the muxer holds (its interleaving queue, then the fragment
    // being gathered) and flushes it. The file's header goes with the first one, as it holds
    // where each track starts; it waits until every stream has a packet, or for a stream still
    // silent half a second after the first packet (its first sample then sits at its start).
    // Does nothing when no packet came since the last one.
    void writeFragment();
    // Writes the file's end and closes it; nothing is written afterwards.
    void complete();
    // Closes the file as it is, writing nothing more. Never throws.
    void abandon();

  private:
    AVFormatContext* context() const { return format_.get(); }

    ffmpeg::OutputContextPtr format_;
    const QByteArray file_;
    std::mutex mutex_;  // serialises every use of format_ once started
    // Guarded by mutex_:
    int packetsSinceFragment_ = 0;
    std::vector<bool> streamHasPacket_;  // by stream index
    std::chrono::steady_clock::time_point firstPacketAt_;
    bool anyPacket_ = false;
    bool headerWritten_ = false;
    bool closed_ = false;
};

}  // namespace quillorbit
