/*
 * Shows how loud a microphone is by opening a capture stream on a worker thread and cutting its
 * samples into short windows. start() and stop() raise the generation number and post a call,
 * which opens, keeps or closes the stream held in WorkerState. Each level travels from the
 * stream's thread to the owner's thread as a queued publish() with the generation it was measured
 * under, and publish() drops it if that is no longer the current one.
 */
#include "platform/audio/MicrophoneLevelMonitor.h"

#include "platform/audio/AudioCaptureStream.h"
#include "platform/audio/AudioLevel.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"

#include <QMetaObject>
#include <QPointer>

#include <vector>

namespace quillorbit {

namespace {

class CaptureLevelStream : public MicrophoneLevelMonitor::Stream {
  public:
    explicit CaptureLevelStream(std::unique_ptr<AudioCaptureStream> stream)
        : stream_(std::move(stream)) {}
    ~CaptureLevelStream() override { stream_->stop(); }

  private:
    std::unique_ptr<AudioCaptureStream> stream_;
};

// Cuts the delivered samples into 20 ms windows; called on the stream's thread only.
class WindowCollector {
  public:
    explicit WindowCollector(std::function<void(float)> publish) : publish_(std::move(publish)) {}
    void add(std::span<const float> samples, int sampleRate) {
        // A rate of 48000 gives 960 samples, and a rate under 50 gives 1, so the window is never
        // empty. Samples are counted, not frames, so the 20 ms hold for one channel only.
        const std::size_t window = static_cast<std::size_t>(std::max(sampleRate, 50) / 50);
        for (const float s : samples) {
            buffer_.push_back(s);
            if (buffer_.size() >= window) {
                publish_(AudioLevel::level(std::span<const float>(buffer_)));
                buffer_.clear();
            }
        }
    }

  private:
    std::function<void(float)> publish_;
    std::vector<float> buffer_;
};

}  // namespace

// Shared with the posted calls, which reach the stream through it and not through the monitor.
struct MicrophoneLevelMonitor::WorkerState {
    std::unique_ptr<Stream> stream;
    std::optional<QString> deviceID;
    // The generation whose levels the open stream publishes; read on the stream's thread.
    std::shared_ptr<std::atomic<int>> generation = std::make_shared<std::atomic<int>>(0);
};

MicrophoneLevelMonitor::StreamOpener MicrophoneLevelMonitor::pulseAudio() {
    return [](const QString& source, SampleHandler handler) -> std::unique_ptr<Stream> {
        AudioCaptureConfig config;
        config.sourceName = source;
        config.channelCount = 1;
        config.streamName = QStringLiteral("QuillOrbit microphone level");
        auto stream = AudioCaptureStream::start(
            config, [handler = std::move(handler)](const AudioChunk& chunk) {
                handler(chunk.interleaved, chunk.sampleRate);
            });
        return std::make_unique<CaptureLevelStream>(std::move(stream));
    };
}

QString MicrophoneLevelMonitor::plainSource(const std::optional<QString>& deviceID) {
    if (!deviceID || *deviceID == QLatin1String("default")) {
        return {};
    }
    return *deviceID;
}

MicrophoneLevelMonitor::MicrophoneLevelMonitor(StreamOpener opener, SourceResolver resolver,
                                               QObject* parent)
    : QObject(parent),
      opener_(std::move(opener)),
      resolver_(std::move(resolver)),
      state_(std::make_shared<WorkerState>()) {}

MicrophoneLevelMonitor::~MicrophoneLevelMonitor() {
    // Close the stream on the worker so no sample arrives once this object is gone.
    worker_.post([state = state_] { state->stream.reset(); });
    // The call just posted replaces a start that was still waiting, and the wait covers one
    // already running.
    worker_.waitUntilIdle();
}

void MicrophoneLevelMonitor::start(const std::optional<QString>& deviceID) {
    const int generation = ++generation_;
    running_ = true;
    QPointer<MicrophoneLevelMonitor> self(this);
    worker_.post([self, state = state_, opener = opener_, resolver = resolver_, deviceID,
                  generation] {
        try {
            // An absent deviceID is a valid choice too, so the stream is tested first: with none
            // open, equal IDs mean nothing.
            if (!state->stream || state->deviceID != deviceID) {
                // Cleared before the resolver and opener run, so that if either throws, the next
                // start tries again rather than finding a stale match.
                state->stream.reset();
                state->deviceID.reset();
                const QString source = resolver(deviceID);
                auto counter = state->generation;
                // Stored before opening, as the first window may be full before the opener
                // returns.
                counter->store(generation);
                auto collector = std::make_shared<WindowCollector>([self, counter](float level) {
                    const int g = counter->load();
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, g, level] {
                            if (self) {
                                self->publish(g, level);
                            }
                        },
                        Qt::QueuedConnection);
                });
                state->stream = opener(source, [collector](std::span<const float> s, int rate) {
                    collector->add(s, rate);
                });
                state->deviceID = deviceID;
            }
            // A kept stream takes on the newer number. If start, stop, start give 1, 2, 3 and the
            // stop's call was replaced while waiting, the stream opened under 1 now publishes as
            // 3.
            state->generation->store(generation);
        } catch (const std::exception& e) {
            const Error* error = dynamic_cast<const Error*>(&e);
            printLine(QStringLiteral("Microphone level preview failed: ") +
                      (error ? error->userMessage() : QString::fromUtf8(e.what())));
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation] {
                    if (self) {
                        self->publish(generation, 0);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void MicrophoneLevelMonitor::stop() {
    // Levels already queued carry an older number, so publish() drops them and the 0 set below
    // stands.
    ++generation_;
    running_ = false;
    setLevel(0);
    worker_.post([state = state_] { state->stream.reset(); });
}

void MicrophoneLevelMonitor::publish(int generation, float level) {
    if (generation == generation_ && running_) {
        setLevel(level);
    }
}

void MicrophoneLevelMonitor::setLevel(float level) {
    if (level_ != level) {
        // Stored before the signal, so a slot that calls level() reads the new value.
        level_ = level;
        emit levelChanged(level);
    }
}

}  // namespace quillorbit
