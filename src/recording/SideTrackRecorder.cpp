#include "recording/SideTrackRecorder.h"

#include "platform/base/Error.h"
#include "platform/base/ExceptionBoundary.h"
#include "platform/base/SteadyClock.h"

#include <QFile>

namespace quillorbit {

SideTrackRecorder::~SideTrackRecorder() {
    (void)stop();
}

std::shared_ptr<TimedSampleWriter> SideTrackRecorder::currentSink() const {
    std::lock_guard lock(mutex_);
    return sink_;
}

void SideTrackRecorder::cancelRunning() {
    (void)CaptureSources::end(stream_);
    std::shared_ptr<TimedSampleWriter> sink;
    std::optional<QUrl> url;
    {
        std::lock_guard lock(mutex_);
        sink = std::exchange(sink_, nullptr);
        url = std::exchange(url_, std::nullopt);
    }
    if (sink) {
        sink->cancel();
    }
    if (url) {
        QFile::remove(url->toLocalFile());
    }
}

void SideTrackRecorder::start(const QUrl& url, const MovieWriterOptions& options,
                              const StreamStarter& startStream, bool paused,
                              std::function<void()> encoderGate) {
    std::lock_guard lifecycle(lifecycleMutex_);
    cancelRunning();
    {
        std::lock_guard lock(mutex_);
        url_ = url;
    }
    const QString path = url.toLocalFile();
    if (QFile::exists(path)) {
        QFile file(path);
        if (!file.remove()) {
            throw Error(QStringLiteral("fileRemovalFailed"), file.errorString());
        }
    }
    auto sink = std::make_shared<TimedSampleWriter>(
        MovieWriter::create(path, options, std::move(encoderGate)), false,
        RecordingLosses::Names{QStringLiteral("sound"), QStringLiteral("samples"),
                               QStringLiteral("samples")});
    if (paused) {
        sink->pauseFromTheStart();
    }
    {
        std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
    }
    try {
        stream_ = startStream();
    } catch (...) {
        cancelRunning();
        throw;
    }
}

RecordedFile SideTrackRecorder::stop() {
    std::lock_guard lifecycle(lifecycleMutex_);
    RecordedFile result;
    // The stream ends first, so nothing appends while the writer finishes.
    const CaptureSources::Ending ending = CaptureSources::end(stream_);
    std::shared_ptr<TimedSampleWriter> sink;
    std::optional<QUrl> url;
    {
        std::lock_guard lock(mutex_);
        sink = std::exchange(sink_, nullptr);
        url = std::exchange(url_, std::nullopt);
    }
    if (!sink || !url) {
        return result;
    }
    if (const auto problem = sink->endingProblem(QStringLiteral("The recording stream"), ending)) {
        result.problems.append(*problem);
    }
    if (!sink->hasStarted()) {
        sink->cancel();
        QFile::remove(url->toLocalFile());
        return result;
    }
    sink->addStreamAccount(ending.sound);
    std::optional<QString> finishError;
    try {
        result.problems += sink->finish();
    } catch (...) {
        finishError = errorMessage(std::current_exception());
    }
    if (!finishError && sink->status() == MovieWriter::Status::Completed) {
        result.path = url->toLocalFile();
        return result;
    }
    const QString writerReason = sink->errorMessage().isEmpty()
                                     ? QStringLiteral("unknown writer error")
                                     : sink->errorMessage();
    result.problems.append(QStringLiteral("The file could not be finished: ") +
                           finishError.value_or(writerReason));
    QFile::remove(url->toLocalFile());
    return result;
}

void SideTrackRecorder::pause(std::optional<qint64> atNs) {
    if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
        sink->pause(atNs.value_or(steadyNanoseconds()));
    }
}

void SideTrackRecorder::resume(std::optional<qint64> atNs) {
    if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
        sink->resume(atNs.value_or(steadyNanoseconds()));
    }
}

bool SideTrackRecorder::isRunning() const {
    return currentSink() != nullptr;
}

void SideTrackRecorder::appendVideo(const QImage& image, qint64 timeNs, qint64 durationNs) {
    if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
        sink->appendPicture(image, timeNs, durationNs);
    }
}

void SideTrackRecorder::appendAudio(std::span<const float> interleaved, qint64 frameCount,
                                    int sampleRate, qint64 timeNs) {
    if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
        sink->appendSound(interleaved, frameCount, sampleRate, timeNs);
    }
}

}  // namespace quillorbit
