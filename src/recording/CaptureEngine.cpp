/*
 * Records the screen, and optionally the system audio, into one movie file. The public methods are
 * thin: start and stop run on the thread pool, while pause, resume and statistics act directly on
 * the shared Core. Core opens the writer, wraps it in a sink and then starts the streams, whose
 * handlers push pictures and sound straight into that sink. Stopping reverses this: the streams
 * end, the sink is taken out of Core, and only then is the file finished. One lock orders start,
 * stop and destruction; a second, briefly held one guards the sink pointer and the last
 * statistics.
 */
#include "recording/CaptureEngine.h"

#include "model/JsonReader.h"
#include "platform/base/Console.h"
#include "platform/base/ExceptionBoundary.h"
#include "platform/base/FutureSupport.h"
#include "platform/base/SteadyClock.h"
#include "recording/RecordingQueueBounds.h"
#include "recording/TimedSampleWriter.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace quillorbit {

namespace {

constexpr int kSystemAudioRate = 48000;

using EngineCase = CaptureEngineError::Case;

// The constructor looks a case up both here and in the message table below, so a new case needs a
// row in each.
constexpr EnumName<EngineCase> kEngineCases[] = {
    {EngineCase::writerFailedToStart, "writerFailedToStart"},
    {EngineCase::writerFailedToFinish, "writerFailedToFinish"},
    {EngineCase::noFramesCaptured, "noFramesCaptured"},
};

constexpr EnumName<EngineCase> kEngineMessages[] = {
    {EngineCase::writerFailedToStart, "The screen recording writer could not start."},
    {EngineCase::writerFailedToFinish,
     "The screen recording writer could not finish the movie file."},
    {EngineCase::noFramesCaptured,
     "No complete screen frames were captured. Check Screen Recording permission and try a "
     "slightly longer recording."},
};

// Bounds a picture side before it reaches the encoder: 0 becomes 2 and 10000 becomes 8192.
int clampDimension(int v) {
    return std::clamp(v, 2, 8192);
}

}  // namespace

CaptureEngineError::CaptureEngineError(Case c)
    : Error(enumName<Case>(kEngineCases, c), enumName<Case>(kEngineMessages, c)), case_(c) {}

// The engine's state, shared with its background tasks so they never outlive it.
class CaptureEngine::Core {
  public:
    Core(QUrl url, CaptureSources sources, std::function<void()> encoderGate)
        : url_(std::move(url)),
          sources_(std::move(sources)),
          encoderGate_(std::move(encoderGate)) {}

    // Runs when the last owner lets go, which may be a background task rather than the engine. A
    // recording still open is finished, not discarded; its failure can only be printed, as a
    // destructor has no caller to throw to. After a stop() the sink is gone and nothing is left to
    // end.
    ~Core() {
        std::lock_guard lifecycle(lifecycleMutex_);
        (void)stopStreams(std::nullopt);
        if (const std::shared_ptr<TimedSampleWriter> sink = takeSink()) {
            const TimedSampleWriter::Outcome outcome = sink->end(url_.toLocalFile(), {});
            if (outcome.kind == TimedSampleWriter::Outcome::Kind::failed) {
                printLine(QStringLiteral("Screen recording could not be finished: ") +
                          (outcome.error ? errorMessage(outcome.error) : outcome.writerReason));
            }
        }
    }

    void start(const Config& config) {
        std::lock_guard lifecycle(lifecycleMutex_);
        const int fps = framesPerSecond(config.maximumFrameRate);
        const int displayWidth = config.display.width();
        const int displayHeight = config.display.height();
        QRect area = config.display.frame;
        int width = clampDimension(displayWidth);
        int height = clampDimension(displayHeight);
        if (const auto crop =
                sanitizedSourceRect(config.captureRect, displayWidth, displayHeight)) {
            // The crop is relative to the display, while the stream wants desktop coordinates, so
            // the display's origin is added: a crop at x = 100 on a display starting at 1920
            // captures from 2020.
            area = QRect(config.display.frame.x() + static_cast<int>(crop->x()),
                         config.display.frame.y() + static_cast<int>(crop->y()),
                         static_cast<int>(crop->width()), static_cast<int>(crop->height()));
            // The frame can be larger than the area: a crop squeezed to 1 pixel at the display's
            // edge still gets a frame side of 2.
            width = sanitizedCaptureDimension(crop->width());
            height = sanitizedCaptureDimension(crop->height());
        } else {
            // Uses the clamped sides, so that the captured area and the frame have the same size
            // when there is no crop.
            area.setSize(QSize(width, height));
        }

        MovieWriterOptions options;
        options.container = MovieContainer::QuickTime;
        options.video = screenVideoSettings(width, height, fps);
        // A negative thread count is treated as 0.
        options.video->threads = std::max(0, config.encoderThreads);
        if (config.capturesAudio) {
            options.audio = AudioTrackOptions{kSystemAudioRate, 2, 192000};
        }
        options.realTime = true;
        // A few frames wait for the encoder, within a second; an encoder that cannot keep up
        // takes frames spread evenly over the recording, and sound, encoded beside the pictures,
        // waits for nothing but its own encoder (RecordingQueueBounds). The writer writes out what
        // it encoded every quarter of a second (see MovieWriterOptions::realTime).
        RecordingQueueBounds::apply(options);
        std::unique_ptr<MovieWriter> writer =
            MovieWriter::create(url_.toLocalFile(), options, encoderGate_);
        // Thrown before the sink is published or any stream runs, so there is nothing to undo; a
        // later stop() finds no sink.
        if (writer->status() != MovieWriter::Status::Writing) {
            throw CaptureEngineError(CaptureEngineError::Case::writerFailedToStart);
        }
        auto sink = std::make_shared<TimedSampleWriter>(
            std::move(writer), RecordingLosses::Names{QStringLiteral("system audio"),
                                                      QStringLiteral("system audio buffers"),
                                                      QStringLiteral("video frames")});
        {
            // Published before the streams start, so pause() and statistics() already reach the
            // sink when the first frame arrives. The statistics of an earlier run are cleared in
            // the same step.
            std::lock_guard lock(mutex_);
            sink_ = sink;
            finalStats_ = {};
        }

        // The audio stream can fail while the screen stream is already delivering. The handler
        // below therefore ends both streams before cancelling the sink, so no frame arrives at a
        // cancelled writer, and then passes the original exception on.
        try {
            ScreenStreamConfig screen;
            screen.sourceArea = area;
            screen.frameSize = QSize(width, height);
            screen.framesPerSecond = fps;
            // The handler owns a reference to the sink and calls it directly, so delivering a
            // frame takes neither of Core's locks and cannot block behind a stop() that waits for
            // the stream to end.
            screen_ = sources_.startScreen(screen, [sink](const ScreenFrame& frame) {
                sink->appendPicture(frame.image, frame.timeNs, frame.repeated);
            });
            if (config.capturesAudio) {
                AudioCaptureConfig audio;
                audio.sourceName = QStringLiteral("@DEFAULT_MONITOR@");
                audio.sampleRate = kSystemAudioRate;
                audio.channelCount = 2;
                audio.streamName = QStringLiteral("QuillOrbit system audio");
                audio_ = sources_.startAudio(audio, [sink](const AudioChunk& chunk) {
                    sink->appendSound(chunk.interleaved, chunk.frameCount, chunk.sampleRate,
                                      chunk.timeNs);
                });
            }
        } catch (...) {
            (void)stopStreams(std::nullopt);
            if (const std::shared_ptr<TimedSampleWriter> failed = takeSink()) {
                failed->cancel();  // the caller removes the file as well
            }
            throw;
        }
    }

    RecordedFile stop(std::optional<qint64> atNs) {
        std::lock_guard lifecycle(lifecycleMutex_);
        // The streams end first, so nothing appends while the writer finishes.
        auto [screenEnding, audioEnding] = stopStreams(atNs);
        const std::shared_ptr<TimedSampleWriter> sink = takeSink();
        // With no recording open, as on a second stop() or after a failed start, the result is
        // just the path with no problems, not an error.
        if (!sink) {
            return RecordedFile{url_.toLocalFile(), {}};
        }
        // How each stream ended is handed over with a readable name, so the sink can take it into
        // account in the outcome.
        TimedSampleWriter::Outcome outcome =
            sink->end(url_.toLocalFile(),
                      {{QStringLiteral("The screen capture"), std::move(screenEnding)},
                       {QStringLiteral("The system audio capture"), std::move(audioEnding)}});
        {
            // takeSink() stored the counts before the file was finished; reading them again
            // includes whatever end() still changed.
            std::lock_guard lock(mutex_);
            finalStats_ = sink->statistics();
        }
        // A file without pictures is reported as an error of its own. For a failure, the specific
        // exception is preferred, and the general case is used only when there is none.
        switch (outcome.kind) {
            case TimedSampleWriter::Outcome::Kind::completed:
                break;
            case TimedSampleWriter::Outcome::Kind::empty:
                throw CaptureEngineError(CaptureEngineError::Case::noFramesCaptured);
            case TimedSampleWriter::Outcome::Kind::failed:
                if (outcome.error) {
                    std::rethrow_exception(outcome.error);  // the writer's MediaError
                }
                throw CaptureEngineError(CaptureEngineError::Case::writerFailedToFinish);
        }
        // A completed file can still come with problems, which travel with it instead of being
        // thrown.
        return RecordedFile{url_.toLocalFile(), std::move(outcome.problems)};
    }

    // Takes only the short lock, so it does not wait for a start or stop in progress. Without an
    // open sink the call has no effect.
    void pause(qint64 atNs) {
        if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
            sink->pause(atNs);
        }
    }

    void resume(qint64 atNs) {
        if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
            sink->resume(atNs);
        }
    }

    // The sink is queried through a copied pointer, outside the lock. If it is taken just before,
    // the stored statistics are already in place, because takeSink() sets both under one lock.
    Statistics statistics() const {
        if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
            return sink->statistics();
        }
        std::lock_guard lock(mutex_);
        return finalStats_;
    }

  private:
    std::shared_ptr<TimedSampleWriter> currentSink() const {
        std::lock_guard lock(mutex_);
        return sink_;
    }

    // Hands the sink to exactly one caller and leaves null behind, which is what ensures that a
    // file is ended or cancelled only once.
    std::shared_ptr<TimedSampleWriter> takeSink() {
        std::lock_guard lock(mutex_);
        if (sink_) {
            finalStats_ = sink_->statistics();
        }
        return std::exchange(sink_, nullptr);
    }

    // Lifecycle lock held. Ends both streams at the recording's stop `atNs`; no handler call
    // runs afterwards.
    std::pair<CaptureSources::Ending, CaptureSources::Ending> stopStreams(
        std::optional<qint64> atNs) {
        CaptureSources::Ending screen = CaptureSources::end(screen_, atNs);
        CaptureSources::Ending audio = CaptureSources::end(audio_, atNs);
        return {std::move(screen), std::move(audio)};
    }

    const QUrl url_;
    const CaptureSources sources_;
    const std::function<void()> encoderGate_;

    // Serialises start, stop and destruction; never taken by the stream threads.
    std::mutex lifecycleMutex_;
    std::unique_ptr<CaptureSources::Stream> screen_;  // guarded by lifecycleMutex_
    std::unique_ptr<CaptureSources::Stream> audio_;   // guarded by lifecycleMutex_

    // May be taken while lifecycleMutex_ is held, never the other way round; keeping that order
    // prevents a deadlock.
    mutable std::mutex mutex_;
    // The file being written, from start() until stop(); guarded by mutex_. The stream handlers
    // hold it too, until their streams end.
    std::shared_ptr<TimedSampleWriter> sink_;
    Statistics finalStats_;  // guarded by mutex_; once the file is taken
};

CaptureEngine::CaptureEngine(QUrl outputURL, CaptureSources sources,
                             std::function<void()> encoderGate)
    : outputURL_(std::move(outputURL)),
      core_(std::make_shared<Core>(outputURL_, std::move(sources), std::move(encoderGate))) {}

CaptureEngine::~CaptureEngine() = default;

// The task holds Core and a copy of the configuration, so destroying the engine meanwhile does not
// pull the state from under it. Exceptions from Core::start arrive through the future.
QFuture<void> CaptureEngine::start(const Config& config) {
    return runInBackground([core = core_, config] { core->start(config); });
}

QFuture<RecordedFile> CaptureEngine::stop(std::optional<qint64> atNs) {
    return runInBackground([core = core_, atNs] { return core->stop(atNs); });
}

// Without a given time the moment of the call counts, read on the steady clock; a time passed in
// must be on that same clock.
void CaptureEngine::pause(std::optional<qint64> atNs) {
    core_->pause(atNs.value_or(steadyNanoseconds()));
}

void CaptureEngine::resume(std::optional<qint64> atNs) {
    core_->resume(atNs.value_or(steadyNanoseconds()));
}

CaptureEngine::Statistics CaptureEngine::statistics() const {
    return core_->statistics();
}

// Values below 1 mean no usable limit and give 60; 30 stays 30 and 144 becomes 120.
int CaptureEngine::framesPerSecond(int maximumFrameRate) {
    return maximumFrameRate < 1 ? 60 : std::min(maximumFrameRate, 120);
}

// Gives the part of the requested rectangle that lies on the display, in whole pixels, or nothing
// when the whole display should be recorded. A missing rectangle, a zero side or a value that is
// not finite all mean the latter.
std::optional<Rect> CaptureEngine::sanitizedSourceRect(const std::optional<Rect>& rect,
                                                       int displayWidth, int displayHeight) {
    if (!rect) {
        return std::nullopt;
    }
    const double w = std::abs(rect->width());
    const double h = std::abs(rect->height());
    if (!std::isfinite(rect->x()) || !std::isfinite(rect->y()) || !std::isfinite(w) ||
        !std::isfinite(h) || w == 0 || h == 0) {
        return std::nullopt;
    }
    const double W = clampDimension(displayWidth);
    const double H = clampDimension(displayHeight);
    // The origin is fixed first, at least one pixel inside the far edge, and the size then gets
    // what remains. On a 1920-wide display, x = 1900.5 with width 100 leaves 19.5, which is
    // floored to x = 1900 and width 19.
    const double x = std::clamp(rect->x(), 0.0, W - 1);
    const double y = std::clamp(rect->y(), 0.0, H - 1);
    const double width = std::min(std::max(w, 2.0), std::max(W - x, 1.0));
    const double height = std::min(std::max(h, 2.0), std::max(H - y, 1.0));
    return Rect(std::floor(x), std::floor(y), std::floor(width), std::floor(height));
}

// Converting a non-finite double to int is undefined, so it is caught first; the clamp then keeps
// the cast in range.
int CaptureEngine::sanitizedCaptureDimension(double length) {
    if (!std::isfinite(length)) {
        return 2;
    }
    return static_cast<int>(std::clamp(std::round(length), 2.0, 8192.0));
}

// Scales with pixels per second at 0.18 bits each, within fixed limits. 1920×1080 at 60 fps comes
// to about 22.4 million and is raised to 25 million; 3840×2160 at 60 fps gives about 89.6 million.
// The product is formed in double because 8192×8192 at 120 fps exceeds a 32-bit int.
qint64 CaptureEngine::screenVideoBitrate(int width, int height, int fps) {
    const double rate = static_cast<double>(framesPerSecond(fps)) *
                        (static_cast<double>(clampDimension(width)) * clampDimension(height)) *
                        0.18;
    return static_cast<qint64>(std::clamp(rate, 25'000'000.0, 140'000'000.0));
}

VideoTrackOptions CaptureEngine::screenVideoSettings(int width, int height, int fps) {
    const int rate = framesPerSecond(fps);
    VideoTrackOptions video;
    video.codec = VideoCodec::h264;
    video.width = clampDimension(width);
    video.height = clampDimension(height);
    video.frameRate = rate;
    // The interval counts frames, so using the rate puts a key frame about once per second, which
    // bounds how far a seek must decode.
    video.keyFrameInterval = rate;
    video.averageBitRate = screenVideoBitrate(width, height, fps);
    // Without reordering, frames leave the encoder in display order, and none waits for a later
    // one.
    video.allowFrameReordering = false;
    return video;
}

}  // namespace quillorbit
