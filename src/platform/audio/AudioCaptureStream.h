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
    // Time of the first sample on the media clock (steady_clock, nanoseconds). Consecutive
    // chunks follow each other exactly (start + frames / rate) unless the server reported a
    // gap or arrival times drifted from the sample count by more than 250 ms, when the time is
    // taken afresh.
    qint64 timeNs = 0;
};

// A PulseAudio record stream of 32-bit float samples at the configured rate and channel count.
class AudioCaptureStream {
  public:
    // Called on the sound server client's thread, one chunk at a time, about every 10 ms. It
    // must not call stop() of its own stream.
    using ChunkHandler = std::function<void(const AudioChunk&)>;

    // Connects to the server and starts recording. Blocks until the stream records. Throws
    // AudioBackendError with the server's message when the server or source is unavailable.
    [[nodiscard]] static std::unique_ptr<AudioCaptureStream> start(const AudioCaptureConfig& config,
                                                                   ChunkHandler handler);
    ~AudioCaptureStream();
    AudioCaptureStream(const AudioCaptureStream&) = delete;
    AudioCaptureStream& operator=(const AudioCaptureStream&) = delete;

    // Ends the stream and the client thread; no handler call runs after it returns.
    // Idempotent. Never call it from the handler.
    void stop();

    // Why the stream ended on its own (server gone, source removed), if it did.
    std::optional<QString> failure() const;
    // The source actually recorded (the server's name after resolving the default).
    QString sourceName() const;

  private:
    class Impl;
    explicit AudioCaptureStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillorbit
