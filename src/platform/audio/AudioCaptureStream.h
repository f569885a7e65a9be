#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace quillorbit {

struct AudioCaptureConfig {
    // Sound server; empty: the default ($PULSE_SERVER or the session's server).
    QByteArray serverName;
    // Source to record. Empty: the server's default source; "@DEFAULT_MONITOR@": the monitor
    // of the default sink (everything the desktop plays).
    QString sourceName;
    int sampleRate = 48000;
    int channelCount = 2;
    // Name of the stream as the sound server shows it.
    QString streamName = QStringLiteral("QuillOrbit recording");
};

// One block of recorded samples, valid only during the handler call.
struct AudioChunk {
    std::span<const float> interleaved;  // frameCount × channelCount values
    qint64 frameCount = 0;
    int channelCount = 0;
    int sampleRate = 0;
    // When the first sample was recorded (for a sink's monitor: when the sink plays it), on the
    // media clock (steady_clock, nanoseconds), however late the chunk is read or handled. The
    // first chunk takes the server's own account of it (the stream's latency from the server's
    // timing information, interpolated to the moment of reading); every later chunk starts
    // exactly where the one before it ended (start + frames / rate), and a hole the server
    // reports, or sound left out for a handler too far behind, moves the time on by its length
    // without a chunk. Only a server account more than 40 ms away from that count takes the
    // time afresh from the server: time it did not record (a suspended source, a move to
    // another device), data it lost, or the sound card's clock drifting that far from the
    // steady clock (see AudioChunkClock).
    qint64 timeNs = 0;
};

// What a record stream could not give its handler, final once stop() returned.
struct AudioStreamAccount {
    qint64 behindFrames = 0;     // came while the handler was more than 10 s behind
    qint64 atStopFrames = 0;     // recorded before stop() but not handed over within its time
    qint64 atFailureFrames = 0;  // queued when the stream failed or the handler threw
    qint64 holeNs = 0;           // time the server reported it did not record (holes)
    int clockMoves = 0;          // moves of the clock other than holes
    qint64 movedForwardNs = 0;   // of those, forward (silence in the file)
    qint64 movedBackNs = 0;      // of those, back (the next block overlaps what came before)
    // Capture time at which the sound ended, when the stream failed.
    std::optional<qint64> endedAtNs;
    qint64 leftOutFrames() const { return behindFrames + atStopFrames + atFailureFrames; }
};

// A PulseAudio record stream of 32-bit float samples at the configured rate and channel count.
class AudioCaptureStream {
  public:
    // Called on a thread of the stream's own, one chunk at a time, in the order recorded and in
    // the blocks the server delivers (about 10 ms; a fraction of a millisecond under a
    // low-latency player). The sound server's client thread reads and times the sound and queues
    // it for the handler, so a handler that stalls loses nothing and moves no time (see
    // AudioChunk::timeNs); only a handler more than 10 s behind has what comes beyond that left
    // out, a gap in the times. It must not call stop() of its own stream.
    using ChunkHandler = std::function<void(const AudioChunk&)>;

    // Connects to the server and starts recording. Blocks until the stream records. Throws
    // AudioBackendError with the server's message when the server or source is unavailable.
    [[nodiscard]] static std::unique_ptr<AudioCaptureStream> start(const AudioCaptureConfig& config,
                                                                   ChunkHandler handler);
    ~AudioCaptureStream();
    AudioCaptureStream(const AudioCaptureStream&) = delete;
    AudioCaptureStream& operator=(const AudioCaptureStream&) = delete;

    // Ends the stream and its threads; no handler call runs after it returns. The sound read
    // before it still goes to the handler, for half a second at most: what a handler that slow
    // has not reached by then is left out, so it returns however slowly the handler works.
    // Idempotent. Never call it from the handler.
    void stop();

    // Why the stream ended on its own (server gone, source removed), if it did.
    std::optional<QString> failure() const;
    // The source actually recorded (the server's name after resolving the default).
    QString sourceName() const;
    // Sample frames read from the server that never reached the handler: what came while it was
    // more than 10 s behind, and what stop() left out.
    qint64 leftOutFrames() const;

  private:
    class Impl;
    explicit AudioCaptureStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillorbit
