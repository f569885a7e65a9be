#include "recording/SideTrackRecorder.h"

#include "platform/base/Error.h"

#include <QFile>

#include <cstdio>

namespace quillorbit {

namespace {

constexpr qint32 kNanoTimescale = 1'000'000'000;

}  // namespace

SideTrackRecorder::~SideTrackRecorder() {
    (void)stop();
}

void SideTrackRecorder::cancelRunning() {
    std::unique_ptr<CaptureSources::Stream> stream = std::move(stream_);
    if (stream) {
        stream->stop();
    }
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
                              const StreamStarter& startStream) {
    std::lock_guard lifecycle(lifecycleMutex_);
    cancelRunning();
    {
        std::lock_guard lock(mutex_);
        url_ = url;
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
    std::unique_ptr<MovieWriter> writer = MovieWriter::create(path, options);
    {
        std::lock_guard lock(mutex_);
        writer_ = std::move(writer);
        running_ = true;
    }
    try {
        stream_ = startStream();
    } catch (...) {
        std::lock_guard lock(mutex_);
        running_ = false;
        writer = std::move(writer_);
        if (writer) {
            writer->cancel();
        }
        QFile::remove(path);
        throw;
    }
}

std::optional<QUrl> SideTrackRecorder::stop() {
    std::lock_guard lifecycle(lifecycleMutex_);
    std::unique_ptr<CaptureSources::Stream> stream = std::move(stream_);
    if (stream) {
        // The stream ends first, so nothing appends while the writer finishes.
        stream->stop();
    }
    std::unique_ptr<MovieWriter> writer;
    std::optional<QUrl> url;
    bool started = false;
    qint64 failed = 0;
    {
        std::lock_guard lock(mutex_);
        writer = std::move(writer_);
        url = std::exchange(url_, std::nullopt);
        started = retimer_.hasStarted();
        failed = failedAppends_;
        running_ = false;
    }
    if (!writer || !url) {
        return std::nullopt;
    }
    if (failed > 0) {
        std::printf("Failed to append %lld samples to %s: %s\n", static_cast<long long>(failed),
                    qPrintable(url->fileName()),
                    writer->errorMessage().isEmpty() ? "unknown writer error"
                                                     : qPrintable(writer->errorMessage()));
        std::fflush(stdout);
    }
    if (started) {
        try {
            writer->finish();
        } catch (const std::exception&) {
        }
        if (writer->status() == MovieWriter::Status::Completed) {
            return url;
        }
    } else {
        writer->cancel();
    }
    QFile::remove(url->toLocalFile());
    return std::nullopt;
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
        const auto result = writer_->appendVideoFrame(image, MediaTime{*placed, kNanoTimescale});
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
        const auto result =
            writer_->appendAudioSamples(interleaved, MediaTime{*placed, kNanoTimescale});
        if (result == MovieWriter::AppendResult::Rejected ||
            result == MovieWriter::AppendResult::Failed) {
            ++failedAppends_;
        }
    }
}

}  // namespace quillorbit
