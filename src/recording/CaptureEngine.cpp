#include "recording/CaptureEngine.h"

#include "model/JsonReader.h"
#include "platform/base/Console.h"
#include "platform/base/FutureSupport.h"
#include "recording/RecordingQueueBounds.h"
#include "recording/SampleRetimer.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace quillorbit {

namespace {

constexpr qint32 kNanoTimescale = 1'000'000'000;
constexpr int kVideoTrack = 0;
constexpr int kAudioTrack = 1;
constexpr int kSystemAudioRate = 48000;

using EngineCase = CaptureEngineError::Case;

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

int clampDimension(int v) {
    return std::clamp(v, 2, 8192);
}

// Adds one append's outcome to its counters.
void countAppend(MovieWriter::AppendResult result, qint64& accepted, qint64& dropped,
                 qint64& failed) {
    switch (result) {
        case MovieWriter::AppendResult::Accepted:
            ++accepted;
            break;
        case MovieWriter::AppendResult::Dropped:
            ++dropped;
            break;
        case MovieWriter::AppendResult::Rejected:
        case MovieWriter::AppendResult::Failed:
            ++failed;
            break;
    }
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

    ~Core() {
        std::lock_guard lifecycle(lifecycleMutex_);
        auto [writer, started] = detachWriter();
        if (writer && started) {
            try {
                writer->finish();
            } catch (const std::exception& e) {
                printLine(QStringLiteral("Screen recording could not be finished: ") +
                          QString::fromUtf8(e.what()));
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
            area = QRect(config.display.frame.x() + static_cast<int>(crop->x()),
                         config.display.frame.y() + static_cast<int>(crop->y()),
                         static_cast<int>(crop->width()), static_cast<int>(crop->height()));
            width = sanitizedCaptureDimension(crop->width());
            height = sanitizedCaptureDimension(crop->height());
        } else {
            area.setSize(QSize(width, height));
        }

        MovieWriterOptions options;
        options.container = MovieContainer::QuickTime;
        options.video = screenVideoSettings(width, height, fps);
        options.video->threads = std::max(0, config.encoderThreads);
        if (config.capturesAudio) {
            options.audio = AudioTrackOptions{kSystemAudioRate, 2, 192000};
        }
        options.realTime = true;
        // A few frames wait for the encoder, within a second; an encoder that cannot keep up
        // takes frames spread evenly over the recording, and sound, encoded beside the pictures,
        // waits for nothing but its own encoder (RecordingQueueBounds). The writer writes what it
        // encoded every quarter of a second, so the movie on disk stays within about a second and
        // a half of what was accepted.
        RecordingQueueBounds::apply(options);
        std::unique_ptr<MovieWriter> writer =
            MovieWriter::create(url_.toLocalFile(), options, encoderGate_);
        if (writer->status() != MovieWriter::Status::Writing) {
            throw CaptureEngineError(CaptureEngineError::Case::writerFailedToStart);
        }
        {
            std::lock_guard lock(mutex_);
            writer_ = std::move(writer);
            retimer_ = SampleRetimer(2);
            stats_ = {};
            streamLeftOutAudioFrames_ = 0;
        }

        try {
            ScreenStreamConfig screen;
            screen.sourceArea = area;
            screen.frameSize = QSize(width, height);
            screen.framesPerSecond = fps;
            screen_ =
                sources_.startScreen(screen, [this](const ScreenFrame& frame) { onFrame(frame); });
            if (config.capturesAudio) {
                AudioCaptureConfig audio;
                audio.sourceName = QStringLiteral("@DEFAULT_MONITOR@");
                audio.sampleRate = kSystemAudioRate;
                audio.channelCount = 2;
                audio.streamName = QStringLiteral("QuillOrbit system audio");
                audio_ =
                    sources_.startAudio(audio, [this](const AudioChunk& chunk) { onAudio(chunk); });
            }
        } catch (...) {
            stopStreams();
            std::lock_guard lock(mutex_);
            writer_.reset();  // cancels; the caller removes the file as well
            throw;
        }
    }

    RecordedFile stop() {
        std::lock_guard lifecycle(lifecycleMutex_);
        auto [writer, started] = detachWriter();
        RecordedFile result{url_.toLocalFile(), std::exchange(streamProblems_, {})};
        if (!writer) {
            return result;
        }
        if (!started) {
            writer->cancel();
            QFile::remove(url_.toLocalFile());
            throw CaptureEngineError(CaptureEngineError::Case::noFramesCaptured);
        }
        result.problems += appendProblems(*writer);
        writer->finish();  // a MediaError with FFmpeg's message passes through
        qint64 soundLeftOut = 0;
        {
            // Final once the encoder has placed every sample.
            std::lock_guard lock(mutex_);
            stats_.audioFramesEncoded = writer->encodedAudioFrames();
            stats_.audioFramesDropped = writer->droppedAudioFrames() + streamLeftOutAudioFrames_;
            soundLeftOut = stats_.audioFramesDropped;
        }
        if (writer->status() != MovieWriter::Status::Completed) {
            throw CaptureEngineError(CaptureEngineError::Case::writerFailedToFinish);
        }
        if (soundLeftOut > 0) {
            result.problems.append(
                QStringLiteral("%1 s of system audio were left out because the "
                               "recording could not keep up.")
                    .arg(static_cast<double>(soundLeftOut) / kSystemAudioRate, 0, 'f', 2));
        }
        return result;
    }

    void pause() {
        std::lock_guard lock(mutex_);
        retimer_.pause();
    }

    void resume() {
        std::lock_guard lock(mutex_);
        retimer_.resume();
    }

    Statistics statistics() const {
        std::lock_guard lock(mutex_);
        Statistics s = stats_;
        if (writer_) {
            s.audioFramesEncoded = writer_->encodedAudioFrames();
        }
        return s;
    }

  private:
    // Ends the streams first, so nothing appends while the writer finishes, then takes the
    // writer and whether any sample reached it. Under lifecycleMutex_.
    std::pair<std::unique_ptr<MovieWriter>, bool> detachWriter() {
        stopStreams();
        std::lock_guard lock(mutex_);
        return {std::move(writer_), retimer_.hasStarted()};
    }

    // Capture thread. The writer is appended to outside the lock, so the sound stream's thread
    // never waits behind a picture being queued.
    void onFrame(const ScreenFrame& frame) {
        MovieWriter* writer = nullptr;
        std::optional<qint64> placed;
        {
            std::lock_guard lock(mutex_);
            placed = retimer_.place(kVideoTrack, frame.timeNs, frame.durationNs, true);
            writer = writer_.get();
            if (!placed || !writer) {
                return;
            }
            ++stats_.framesDelivered;
            stats_.framesRepeated += frame.repeated ? 1 : 0;
        }
        const MovieWriter::AppendResult result =
            writer->appendVideoFrame(frame.image, MediaTime{*placed, kNanoTimescale});
        std::lock_guard lock(mutex_);
        countAppend(result, stats_.framesAppended, stats_.framesDropped, stats_.failedVideoAppends);
        if (result == MovieWriter::AppendResult::Accepted) {
            stats_.lastFrameAppendedNs = *placed;
        }
        // The writer lets older frames go for newer ones: those are dropped too.
        stats_.framesDropped = writer->droppedVideoFrames();
        stats_.framesAppended =
            stats_.framesDelivered - stats_.framesDropped - stats_.failedVideoAppends;
    }

    // The sound stream's thread; as onFrame, it appends outside the lock.
    void onAudio(const AudioChunk& chunk) {
        if (chunk.sampleRate <= 0 || chunk.frameCount <= 0) {
            return;
        }
        MovieWriter* writer = nullptr;
        std::optional<qint64> placed;
        {
            std::lock_guard lock(mutex_);
            const qint64 duration = chunk.frameCount * 1'000'000'000 / chunk.sampleRate;
            placed = retimer_.place(kAudioTrack, chunk.timeNs, duration, false);
            writer = writer_.get();
            if (!placed || !writer) {
                return;
            }
        }
        const MovieWriter::AppendResult result =
            writer->appendAudioSamples(chunk.interleaved, MediaTime{*placed, kNanoTimescale});
        std::lock_guard lock(mutex_);
        countAppend(result, stats_.audioBuffersAppended, stats_.audioBuffersDropped,
                    stats_.failedAudioAppends);
        stats_.audioFramesDropped = writer->droppedAudioFrames() + streamLeftOutAudioFrames_;
    }

    // Lifecycle lock held. A stream that had ended on its own is noted for stop(), and the
    // sound the system audio stream left out counts as dropped.
    void stopStreams() {
        const std::pair<std::unique_ptr<CaptureSources::Stream>*, QString> streams[] = {
            {&screen_, QStringLiteral("The screen capture")},
            {&audio_, QStringLiteral("The system audio capture")}};
        for (const auto& [stream, name] : streams) {
            const bool isAudio = stream == &audio_;
            const CaptureSources::Ending ending = CaptureSources::end(*stream);
            if (ending.failure) {
                streamProblems_.append(name + QStringLiteral(" ended early: ") + *ending.failure);
            }
            if (isAudio && ending.leftOutFrames > 0) {
                std::lock_guard lock(mutex_);
                streamLeftOutAudioFrames_ += ending.leftOutFrames;
            }
        }
    }

    QStringList appendProblems(const MovieWriter& writer) const {
        const Statistics s = statistics();
        const QString reason = writer.errorMessage().isEmpty()
                                   ? QStringLiteral("unknown writer error")
                                   : writer.errorMessage();
        QStringList problems;
        if (s.failedVideoAppends > 0) {
            problems.append(QStringLiteral("%1 video frames could not be written: %2")
                                .arg(s.failedVideoAppends)
                                .arg(reason));
        }
        if (s.failedAudioAppends > 0) {
            problems.append(QStringLiteral("%1 system audio buffers could not be written: %2")
                                .arg(s.failedAudioAppends)
                                .arg(reason));
        }
        return problems;
    }

    const QUrl url_;
    const CaptureSources sources_;
    const std::function<void()> encoderGate_;

    // Serialises start, stop and destruction; never taken by the stream threads.
    std::mutex lifecycleMutex_;
    std::unique_ptr<CaptureSources::Stream> screen_;  // guarded by lifecycleMutex_
    std::unique_ptr<CaptureSources::Stream> audio_;   // guarded by lifecycleMutex_
    QStringList streamProblems_;                      // guarded by lifecycleMutex_

    mutable std::mutex mutex_;
    // Guarded by mutex_; besides, set before the streams start and taken after they end, so the
    // stream threads append to it without the lock.
    std::unique_ptr<MovieWriter> writer_;
    SampleRetimer retimer_{2};  // guarded by mutex_
    Statistics stats_;          // guarded by mutex_
    // Sound the system audio stream read but left out, known once it ended; guarded by mutex_.
    qint64 streamLeftOutAudioFrames_ = 0;
};

CaptureEngine::CaptureEngine(QUrl outputURL, CaptureSources sources,
                             std::function<void()> encoderGate)
    : outputURL_(std::move(outputURL)),
      core_(std::make_shared<Core>(outputURL_, std::move(sources), std::move(encoderGate))) {}

CaptureEngine::~CaptureEngine() = default;

QFuture<void> CaptureEngine::start(const Config& config) {
    return runInBackground([core = core_, config] { core->start(config); });
}

QFuture<RecordedFile> CaptureEngine::stop() {
    return runInBackground([core = core_] { return core->stop(); });
}

void CaptureEngine::pause() {
    core_->pause();
}

void CaptureEngine::resume() {
    core_->resume();
}

CaptureEngine::Statistics CaptureEngine::statistics() const {
    return core_->statistics();
}

int CaptureEngine::framesPerSecond(int maximumFrameRate) {
    return maximumFrameRate < 1 ? 60 : std::min(maximumFrameRate, 120);
}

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
    const double x = std::clamp(rect->x(), 0.0, W - 1);
    const double y = std::clamp(rect->y(), 0.0, H - 1);
    const double width = std::min(std::max(w, 2.0), std::max(W - x, 1.0));
    const double height = std::min(std::max(h, 2.0), std::max(H - y, 1.0));
    return Rect(std::floor(x), std::floor(y), std::floor(width), std::floor(height));
}

int CaptureEngine::sanitizedCaptureDimension(double length) {
    if (!std::isfinite(length)) {
        return 2;
    }
    return static_cast<int>(std::clamp(std::round(length), 2.0, 8192.0));
}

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
    video.keyFrameInterval = rate;
    video.averageBitRate = screenVideoBitrate(width, height, fps);
    video.allowFrameReordering = false;
    return video;
}

}  // namespace quillorbit
