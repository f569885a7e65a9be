#include "recording/SideTrackRecorder.h"

#include "platform/base/Error.h"
#include "platform/base/ExceptionBoundary.h"

#include <QFile>

namespace quillorbit {

SideTrackRecorder::~SideTrackRecorder() {
    (void)stop();
}

void SideTrackRecorder::cancelRunning() {
    (void)CaptureSources::end(stream_);
    std::unique_ptr<MovieWriter> writer;
    std::optional<QUrl> url;
    {
        std::lock_guard lock(mutex_);
        writer = std::move(writer_);
        url = std::exchange(url_, std::nullopt);
        running_ = false;
    }
    if (writer) {
        writer->cancel();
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
        audioRate_ = options.audio ? options.audio->sampleRate : 0;
        retimer_ = SampleRetimer();
        failedAppends_ = 0;
    }
    const QString path = url.toLocalFile();
    if (QFile::exists(path)) {
        QFile file(path);
        if (!file.remove()) {
            throw Error(QStringLiteral("fileRemovalFailed"), file.errorString());
        }
    }
    std::unique_ptr<MovieWriter> writer =
        MovieWriter::create(path, options, std::move(encoderGate));
    {
        std::lock_guard lock(mutex_);
        writer_ = std::move(writer);
        running_ = true;
        if (paused) {
            retimer_.pause();
        }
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
    if (ending.failure) {
        result.problems.append(QStringLiteral("The recording stream ended early: ") +
                               *ending.failure);
    }
    std::unique_ptr<MovieWriter> writer;
    std::optional<QUrl> url;
    bool started = false;
    qint64 failed = 0;
    int audioRate = 0;
    {
        std::lock_guard lock(mutex_);
        audioRate = audioRate_;
        writer = std::move(writer_);
        url = std::exchange(url_, std::nullopt);
        started = retimer_.hasStarted();
        failed = failedAppends_;
        running_ = false;
    }
    if (!writer || !url) {
        return result;
    }
    const auto writerReason = [&writer] {
        return writer->errorMessage().isEmpty() ? QStringLiteral("unknown writer error")
                                                : writer->errorMessage();
    };
    if (failed > 0) {
        result.problems.append(
            QStringLiteral("%1 samples could not be written: %2").arg(failed).arg(writerReason()));
    }
    if (!started) {
        writer->cancel();
        QFile::remove(url->toLocalFile());
        return result;
    }
    std::optional<QString> finishError;
    try {
        writer->finish();
    } catch (...) {
        finishError = errorMessage(std::current_exception());
    }
    if (!finishError && writer->status() == MovieWriter::Status::Completed) {
        result.path = url->toLocalFile();
        // Sound the writer or the stream left out (final once the writer finished): the file
        // holds a gap there.
        if (const qint64 lost = writer->droppedAudioFrames() + ending.leftOutFrames;
            lost > 0 && audioRate > 0) {
            result.problems.append(
                QStringLiteral(
                    "%1 s of sound were left out because the recording could not keep up.")
                    .arg(static_cast<double>(lost) / audioRate, 0, 'f', 2));
        }
        return result;
    }
    result.problems.append(QStringLiteral("The file could not be finished: ") +
                           finishError.value_or(writerReason()));
    QFile::remove(url->toLocalFile());
    return result;
}

void SideTrackRecorder::pause() {
    std::lock_guard lock(mutex_);
    if (running_) {
        retimer_.pause();
    }
}

void SideTrackRecorder::resume() {
    std::lock_guard lock(mutex_);
    if (running_) {
        retimer_.resume();
    }
}

bool SideTrackRecorder::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

qint64 SideTrackRecorder::failedAppends() const {
    std::lock_guard lock(mutex_);
    return failedAppends_;
}

std::optional<qint64> SideTrackRecorder::placeLocked(qint64 timeNs, qint64 durationNs) {
    if (!running_ || !writer_ || writer_->status() != MovieWriter::Status::Writing) {
        return std::nullopt;
    }
    return retimer_.place(0, timeNs, durationNs, true);
}

void SideTrackRecorder::appendVideo(const QImage& image, qint64 timeNs, qint64 durationNs) {
    std::lock_guard lock(mutex_);
    if (const auto placed = placeLocked(timeNs, durationNs)) {
        const auto result =
            writer_->appendVideoFrame(image, MediaTime{*placed, MediaTime::kNanosecondTimescale});
        if (result == MovieWriter::AppendResult::Rejected ||
            result == MovieWriter::AppendResult::Failed) {
            ++failedAppends_;
        }
    }
}

void SideTrackRecorder::appendAudio(std::span<const float> interleaved, qint64 timeNs,
                                    qint64 durationNs) {
    std::lock_guard lock(mutex_);
    if (const auto placed = placeLocked(timeNs, durationNs)) {
        const auto result = writer_->appendAudioSamples(
            interleaved, MediaTime{*placed, MediaTime::kNanosecondTimescale});
        if (result == MovieWriter::AppendResult::Rejected ||
            result == MovieWriter::AppendResult::Failed) {
            ++failedAppends_;
        }
    }
}

}  // namespace quillorbit
