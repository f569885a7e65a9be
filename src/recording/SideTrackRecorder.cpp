/*
 * Records one stream into one file through a shared sink that start() publishes and stop() takes
 * away. lifecycleMutex_ makes start and stop wait for each other, while mutex_ covers only the
 * short copy or swap of the sink and path, so the stream's thread can append without waiting for a
 * whole start or stop. Users copy the shared pointer under mutex_ and call it unlocked; a sink
 * taken away meanwhile lives until their call returns.
 */
#include "recording/SideTrackRecorder.h"

#include "platform/base/Error.h"
#include "platform/base/ExceptionBoundary.h"
#include "platform/base/SteadyClock.h"

#include <QFile>

namespace quillorbit {

SideTrackRecorder::~SideTrackRecorder() {
    (void)stop(std::nullopt);
}

std::shared_ptr<TimedSampleWriter> SideTrackRecorder::currentSink() const {
    std::lock_guard lock(mutex_);
    return sink_;
}

// Needs lifecycleMutex_ held, as it touches stream_. The stream ends before the sink is taken, and
// the cancelling and file removal run outside mutex_, so they hold up no append.
void SideTrackRecorder::cancelRunning() {
    (void)CaptureSources::end(stream_, std::nullopt);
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
        MovieWriter::create(path, options, std::move(encoderGate)),
        RecordingLosses::Names{QStringLiteral("sound"), QStringLiteral("samples"),
                               QStringLiteral("samples")});
    // The mark is set before the sink is published, so no sample can reach it unpaused.
    if (paused) {
        sink->pauseFromTheStart();
    }
    {
        // The sink must be in place before the stream starts: samples may arrive from its thread
        // before startStream() returns, and without a sink they are dropped.
        std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
    }
    try {
        stream_ = startStream();
    } catch (...) {
        // Takes the sink back and removes the new file, so isRunning() is false again when the
        // caller sees the error.
        cancelRunning();
        throw;
    }
}

RecordedFile SideTrackRecorder::stop(std::optional<qint64> atNs) {
    std::lock_guard lifecycle(lifecycleMutex_);
    // The stream ends first, so nothing appends while the writer finishes.
    const CaptureSources::Ending ending = CaptureSources::end(stream_, atNs);
    std::shared_ptr<TimedSampleWriter> sink;
    std::optional<QUrl> url;
    {
        std::lock_guard lock(mutex_);
        sink = std::exchange(sink_, nullptr);
        url = std::exchange(url_, std::nullopt);
    }
    // A second stop, or one without a start, ends here with an empty result, which lets the
    // destructor call stop() in whatever state the recorder is.
    if (!sink || !url) {
        return {};
    }
    const QString path = url->toLocalFile();
    TimedSampleWriter::Outcome outcome =
        sink->end(path, {{QStringLiteral("The recording stream"), ending}});
    RecordedFile result{std::nullopt, std::move(outcome.problems)};
    switch (outcome.kind) {
        case TimedSampleWriter::Outcome::Kind::completed:
            result.path = path;
            break;
        // No sample was written, so the path stays absent; problems gathered on the way are still
        // returned.
        case TimedSampleWriter::Outcome::Kind::empty:
            break;
        case TimedSampleWriter::Outcome::Kind::failed:
            result.problems.append(
                QStringLiteral("The file could not be finished: ") +
                (outcome.error ? errorMessage(outcome.error) : outcome.writerReason));
            QFile::remove(path);
            break;
    }
    return result;
}

void SideTrackRecorder::pause(std::optional<qint64> atNs) {
    if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
        // The mark is weighed against sample times, so a given atNs must be in nanoseconds on the
        // same clock as this fallback.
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

void SideTrackRecorder::appendVideo(const QImage& image, qint64 timeNs) {
    if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
        sink->appendPicture(image, timeNs);
    }
}

void SideTrackRecorder::appendAudio(std::span<const float> interleaved, qint64 frameCount,
                                    int sampleRate, qint64 timeNs) {
    if (const std::shared_ptr<TimedSampleWriter> sink = currentSink()) {
        sink->appendSound(interleaved, frameCount, sampleRate, timeNs);
    }
}

}  // namespace quillorbit
