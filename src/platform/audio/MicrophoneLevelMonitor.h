#pragma once

#include "platform/audio/LatestCallWorker.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace quillorbit {

// The live level of one microphone, for the meter shown before recording. A record stream of
// its own (never a recorder's) is opened and closed on the monitor's worker thread; every 20 ms
// of sound becomes one level (AudioLevel), published to the owner's thread through a queued
// call. Created, started, stopped and read on the owner's thread (the main thread).
class MicrophoneLevelMonitor : public QObject {
    Q_OBJECT

  public:
    // A record stream; destroying it ends it, after which no samples are delivered.
    class Stream {
      public:
        virtual ~Stream() = default;
    };
    // Receives interleaved float samples on the stream's own thread.
    using SampleHandler = std::function<void(std::span<const float> samples, int sampleRate)>;
    // Opens a stream on a sound source ("" = the server's default); throws Error.
    using StreamOpener =
        std::function<std::unique_ptr<Stream>(const QString& source, SampleHandler handler)>;
    // A device choice ("default", absent or a source name) to the source to open; may block.
    using SourceResolver = std::function<QString(const std::optional<QString>& deviceID)>;

    // PulseAudio, mono at 48 kHz.
    static StreamOpener pulseAudio();
    // "default" and absent name the server's default source; any other text is the source.
    static QString plainSource(const std::optional<QString>& deviceID);

    explicit MicrophoneLevelMonitor(StreamOpener opener = pulseAudio(),
                                    SourceResolver resolver = &plainSource,
                                    QObject* parent = nullptr);
    ~MicrophoneLevelMonitor() override;

    // Both return at once; the stream is opened or closed later on the worker thread. Starting
    // again with the same device keeps the open stream. Stopping publishes 0 at once, and no
    // level measured before it is shown afterwards.
    void start(const std::optional<QString>& deviceID);
    void stop();

    float level() const { return level_; }
    bool isRunning() const { return running_; }
    // Blocks until the worker has carried out every call (tests and benchmarks).
    void waitUntilIdle() { worker_.waitUntilIdle(); }

  signals:
    void levelChanged(float level);

  private:
    struct WorkerState;
    void publish(int generation, float level);
    void setLevel(float level);

    StreamOpener opener_;
    SourceResolver resolver_;
    int generation_ = 0;  // owner's thread: the start or stop whose levels are shown
    bool running_ = false;
    float level_ = 0;
    std::shared_ptr<WorkerState> state_;  // touched only on the worker thread
    LatestCallWorker worker_;             // last: stops before the rest goes
};

}  // namespace quillorbit
