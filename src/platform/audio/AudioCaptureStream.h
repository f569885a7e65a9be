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
    // media clock (steady_clock, nanoseconds), however late the chunk is read or handled. Every
    // chunk starts exactly where the one before it ended (start + frames / rate); the first one
    // at the median of the server's own accounts (the stream's latency from its timing
    // information, interpolated to the moment of reading) over the first half second of sound,
    // which the stream holds back until then. A hole the server reports, or sound left out for a
    // handler too far behind, moves the time on by its length without a chunk. The time moves
    // otherwise only where the server reports a discontinuity (its source suspended or resumed:
    // the sound after it is anchored afresh the same way), or for drift that has stayed beyond
    // 40 ms on one side for a minute (a sound card's clock running apart from the steady clock):
    // never for stray accounts or a burst of them. Every such move is counted
    // (AudioStreamAccount; the rule is AudioChunkClock's).
    qint64 timeNs = 0;
};

// What a record stream could not give its handler, final once stop() returned. Nothing recorded
// after the stop's moment counts.
struct AudioStreamAccount {
    qint64 behindFrames = 0;  // came while the handler was more than 10 s behind
    // Recorded before the stop's moment and read from the server, but not handed over within the
    // stop's time: the handler could not keep up.
    qint64 atStopFrames = 0;
    // Recorded before the stop's moment, but the server had not delivered it when the stop's time
    // ran out: the server held it (a sound server held up across the stop).
    qint64 serverHeldFrames = 0;
    qint64 atFailureFrames = 0;  // queued when the stream failed or the handler threw
    qint64 holeNs = 0;           // time the server reported it did not record (holes)
    int clockMoves = 0;          // moves of the clock other than holes
    qint64 movedForwardNs = 0;   // of those, forward (silence in the file)
    qint64 movedBackNs = 0;      // of those, back (the next block overlaps what came before)
    std::optional<qint64>
        endedAtNs;  // capture time at which the sound ended, when the stream failed
    // How long the server kept the recorded source suspended while the stream recorded (it
    // delivers nothing meanwhile), up to the stop's moment; the source may have been suspended
    // already when the stream connected.
    qint64 suspendedNs = 0;
    // Everything left out, whatever the reason.
    qint64 leftOutFrames() const {
        return behindFrames + atStopFrames + serverHeldFrames + atFailureFrames;
    }
};

// A PulseAudio record stream of 32-bit float samples at the configured rate and channel count.
//
// Threads: the sound server's client thread (one per stream) reads the sound as it comes, times
// it (AudioChunk::timeNs) and queues it; a delivery thread of the stream's own calls the handler
// from that queue. The first half second of sound, and the first half second after the source
// resumes, wait in the stream until their times are settled, then reach the handler at once.
// start(), stop(), failure(), sourceName() and account() are called from any one owning thread,
// never from the handler.
//
// The stream stays on its device: the server may not move it to another one (when the recorded
// device goes away, the server would otherwise move the stream to the default source, and a
// recording of the desktop's sound would go on with the microphone's). A device that goes away
// ends the stream with a failure; so does, for "@DEFAULT_MONITOR@", a change of the default
// output (the stream cannot follow it without a gap). Either way the sound ends at
// AudioStreamAccount::endedAtNs.
class AudioCaptureStream {
  public:
    // Called on the delivery thread, one chunk at a time, in the order recorded and in the blocks
    // the server delivers (about 10 ms; a fraction of a millisecond under a low-latency player);
    // a handler that is behind gets the blocks waiting for it that follow each other without a
    // gap joined, up to 100 ms a chunk, so its cost per call does not keep it behind. A handler
    // that stalls loses nothing and moves no time: the sound waits for it in the queue.
    // Only a handler more than 10 s behind has what comes beyond that left out (counted as
    // behindFrames), a gap in the times. A handler that throws ends the stream: its message
    // becomes failure(), the sound ends at the chunk it threw on, and that chunk with everything
    // queued behind it is counted as atFailureFrames. It must not call stop() of its own stream.
    using ChunkHandler = std::function<void(const AudioChunk&)>;

    // Connects to the server and starts recording. Blocks until the stream records. Throws
    // AudioBackendError with the server's message when the server or source is unavailable.
    [[nodiscard]] static std::unique_ptr<AudioCaptureStream> start(const AudioCaptureConfig& config,
                                                                   ChunkHandler handler);
    // Stops the stream (stop()).
    ~AudioCaptureStream();
    AudioCaptureStream(const AudioCaptureStream&) = delete;
    AudioCaptureStream& operator=(const AudioCaptureStream&) = delete;

    // Ends the stream and its threads; no handler call runs after it returns. Stops by capture
    // time at the stop's moment `atNs`: the moment the recording stops, on the capture clock (as
    // AudioChunk::timeNs; absent, or later than the call: the moment of the call). It goes on
    // reading until the stream's time has passed that moment, so that all the sound recorded
    // before it, queued or still in the server, reaches the handler. It spends half a second
    // from the call at most on that, then leaves out what the handler has not got: what was
    // queued (atStopFrames, or atFailureFrames when the stream had failed) apart from what the
    // server had not delivered yet (serverHeldFrames). It returns once the handler's current
    // call has returned, however slowly the handler works; with the moment in the past and the
    // sound before it handed over, at once. Sound recorded after the moment may be handed over
    // or not (the chunk that holds the moment is); it is never counted as left out. Only the
    // first call's moment counts; later calls do nothing. Never call it from the handler.
    void stop(std::optional<qint64> atNs = std::nullopt);

    // Why the stream ended on its own, in words for the user (its device went away, the default
    // output changed, the server's own message), or the handler's message when it threw; empty
    // while it records.
    std::optional<QString> failure() const;
    // The source actually recorded (the server's name after resolving the default).
    QString sourceName() const;
    // What the stream could not give its handler, and the moves of its clock: final once stop()
    // returned, the account so far before that.
    AudioStreamAccount account() const;

  private:
    class Impl;
    explicit AudioCaptureStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillorbit
