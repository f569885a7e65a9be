#pragma once

#include "platform/media/PcmBuffer.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace quillorbit {

// Where an AudioPlayback plays.
struct AudioPlaybackOptions {
    // Sound server; empty: the default ($PULSE_SERVER or the session's server).
    QByteArray serverName;
    // Sink to play on; empty: the server's default sink.
    QByteArray sinkName;
    // Name of the stream as the sound server shows it.
    QString streamName = QStringLiteral("QuillOrbit preview");
};

// Plays sound on the sound server: a file decoded as it plays, at a rate of 0.25...4 that
// keeps the pitch, or a queue of short sounds played one after the other.
//
// Main thread only (one caller at a time); no call blocks for long. Times are seconds of the
// file. A stream whose server went away plays nothing; its calls are then ignored.
class AudioPlayback {
  public:
    // The stream's format: every sound is converted to it.
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannelCount = 2;
    static constexpr double kMinRate = 0.25;
    static constexpr double kMaxRate = 4;

    using Options = AudioPlaybackOptions;

    // A paused stream at the start of the file at `path`. Throws MediaError when the file
    // cannot be read as sound, AudioBackendError with the server's message when no sound
    // server can be reached.
    [[nodiscard]] static std::unique_ptr<AudioPlayback> openFile(const QString& path,
                                                                 const Options& options = {});
    // A playing stream of the sounds given to enqueue(). Throws AudioBackendError.
    [[nodiscard]] static std::unique_ptr<AudioPlayback> openQueue(const Options& options = {});

    virtual ~AudioPlayback() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Playing, and for a file not yet played to its end.
    virtual bool isPlaying() const = 0;
    // The tempo, clamped to 0.25...4 (not finite: 1); the pitch stays.
    virtual void setRate(double rate) = 0;
    virtual double rate() const = 0;
    // Gain 0...1 (clamped; not finite: 0), applied to the sound not yet handed to the server.
    virtual void setVolume(float volume) = 0;
    // Moves to `seconds` unless the position is already within `tolerance` of it; the sound
    // already handed to the server is dropped.
    virtual void seek(double seconds, double tolerance) = 0;
    // Seconds of the file being heard now: the samples played, less the stream's latency.
    virtual double currentTime() const = 0;
    // Length of the file in seconds (0 when unknown, or for a queue).
    virtual double duration() const = 0;
    // Queues `sound` behind the sounds still playing (a queue stream; ignored by a file one).
    virtual void enqueue(const PcmBuffer& sound) = 0;
    // Drops every queued or buffered sound of a queue; pauses a file.
    virtual void stop() = 0;
};

}  // namespace quillorbit
