#include "recording/TimedSampleWriter.h"

namespace quillorbit {

TimedSampleWriter::TimedSampleWriter(std::unique_ptr<MovieWriter> writer, bool onFrameTicks,
                                     RecordingLosses::Names names)
    : writer_(std::move(writer)),
      picturesStartTimeline_(writer_->options().video.has_value()),
      soundRate_(writer_->options().audio ? writer_->options().audio->sampleRate : 0),
      names_(std::move(names)),
      timeline_(2, onFrameTicks) {}

TimedSampleWriter::~TimedSampleWriter() = default;

void TimedSampleWriter::pause(qint64 atNs) {
    std::lock_guard lock(mutex_);
    timeline_.pause(atNs);
}

void TimedSampleWriter::resume(qint64 atNs) {
    std::lock_guard lock(mutex_);
    timeline_.resume(atNs);
}

void TimedSampleWriter::pauseFromTheStart() {
    std::lock_guard lock(mutex_);
    timeline_.pauseFromTheStart();
}

void TimedSampleWriter::appendPicture(const QImage& image, qint64 timeNs, qint64 durationNs,
                                      bool repeated) {
    qint64 placed = 0;
    {
        std::lock_guard lock(mutex_);
        const RecordingTimeline::PicturePlacement placement =
            timeline_.placePicture(0, timeNs, durationNs, picturesStartTimeline_);
        if (placement.verdict == RecordingTimeline::Verdict::outOfOrder) {
            losses_.addOutOfOrderPicture();
        }
        if (placement.verdict != RecordingTimeline::Verdict::placed) {
            return;
        }
        placed = placement.placedNs;
        ++stats_.framesDelivered;
        stats_.framesRepeated += repeated ? 1 : 0;
    }
    const MovieWriter::AppendResult result =
        writer_->appendVideoFrame(image, MediaTime{placed, MediaTime::kNanosecondTimescale});
    std::lock_guard lock(mutex_);
    countAppend(result, true);
    if (result == MovieWriter::AppendResult::Accepted) {
        stats_.lastFrameAppendedNs = placed;
    }
}

void TimedSampleWriter::appendSound(std::span<const float> interleaved, qint64 frameCount,
                                    int sampleRate, qint64 timeNs) {
    if (frameCount <= 0 || sampleRate <= 0 || interleaved.size() % frameCount != 0) {
        return;
    }
    const auto channels = static_cast<qint64>(interleaved.size()) / frameCount;
    QList<RecordingTimeline::SoundPiece> pieces;
    {
        std::lock_guard lock(mutex_);
        pieces = timeline_.placeSound(timeNs, frameCount, sampleRate, !picturesStartTimeline_);
    }
    for (const RecordingTimeline::SoundPiece& piece : pieces) {
        const MovieWriter::AppendResult result = writer_->appendAudioSamples(
            interleaved.subspan(static_cast<size_t>(piece.firstFrame * channels),
                                static_cast<size_t>(piece.frameCount * channels)),
            MediaTime{piece.placedNs, MediaTime::kNanosecondTimescale});
        std::lock_guard lock(mutex_);
        countAppend(result, false);
    }
}

void TimedSampleWriter::countAppend(MovieWriter::AppendResult result, bool picture) {
    switch (result) {
        case MovieWriter::AppendResult::Accepted:
            ++(picture ? stats_.framesAppended : stats_.audioBuffersAppended);
            break;
        case MovieWriter::AppendResult::Dropped:
            ++(picture ? stats_.framesDropped : stats_.audioBuffersDropped);
            break;
        case MovieWriter::AppendResult::Rejected:
        case MovieWriter::AppendResult::Failed:
            if (picture) {
                ++stats_.failedVideoAppends;
                losses_.addRefusedPicture();
            } else {
                ++stats_.failedAudioAppends;
                losses_.addRefusedSound();
            }
            break;
    }
    if (picture) {
        // The writer lets queued frames go for newer ones: those are dropped too.
        stats_.framesDropped = writer_->droppedVideoFrames();
        stats_.framesAppended =
            stats_.framesDelivered - stats_.framesDropped - stats_.failedVideoAppends;
    }
}

bool TimedSampleWriter::hasStarted() const {
    std::lock_guard lock(mutex_);
    return timeline_.hasStarted();
}

TimedSampleWriter::Statistics TimedSampleWriter::statistics() const {
    std::lock_guard lock(mutex_);
    Statistics s = stats_;
    if (!finished_) {
        s.audioFramesEncoded = writer_->encodedAudioFrames();
        s.audioFramesDropped = losses_.soundLeftOut() + writer_->droppedAudioFrames();
    }
    return s;
}

std::optional<qint64> TimedSampleWriter::timelineTimeOf(qint64 timeNs) const {
    std::lock_guard lock(mutex_);
    return timeline_.timelineTimeOf(timeNs);
}

std::optional<QString> TimedSampleWriter::endingProblem(
    const QString& streamName, const CaptureSources::Ending& ending) const {
    if (!ending.failure) {
        return std::nullopt;
    }
    std::optional<qint64> endedAt;
    if (ending.sound.endedAtNs) {
        endedAt = timelineTimeOf(*ending.sound.endedAtNs);
    }
    if (!endedAt) {
        return streamName + QStringLiteral(" ended early: ") + *ending.failure;
    }
    const qint64 seconds = *endedAt / RecordingTimeline::kNanosecondsPerSecond;
    return streamName +
           QStringLiteral(" ended early, at %1:%2 of the recording: ")
               .arg(seconds / 60)
               .arg(seconds % 60, 2, 10, QLatin1Char('0')) +
           *ending.failure;
}

void TimedSampleWriter::addStreamAccount(const AudioStreamAccount& account) {
    std::lock_guard lock(mutex_);
    using Sound = RecordingLosses::Sound;
    losses_.addSound(Sound::streamBehind, account.behindFrames);
    losses_.addSound(Sound::streamAtStop, account.atStopFrames);
    losses_.addSound(Sound::streamFailure, account.atFailureFrames);
    if (soundRate_ > 0) {
        losses_.addSound(Sound::notRecorded,
                         account.holeNs * soundRate_ / RecordingTimeline::kNanosecondsPerSecond);
    }
}

QStringList TimedSampleWriter::finish() {
    writer_->finish();  // a MediaError with FFmpeg's message passes through
    std::lock_guard lock(mutex_);
    // Final once the encoder has placed every sample.
    losses_.addSound(RecordingLosses::Sound::queueFull, writer_->droppedAudioFramesQueueFull());
    losses_.addSound(RecordingLosses::Sound::overlapped, writer_->overlappedAudioFrames());
    finished_ = true;
    stats_.audioFramesEncoded = writer_->encodedAudioFrames();
    stats_.audioFramesDropped = losses_.soundLeftOut();
    const QString reason = writer_->errorMessage().isEmpty()
                               ? QStringLiteral("unknown writer error")
                               : writer_->errorMessage();
    return losses_.report(names_, soundRate_, reason);
}

void TimedSampleWriter::cancel() {
    writer_->cancel();
}

MovieWriter::Status TimedSampleWriter::status() const {
    return writer_->status();
}

QString TimedSampleWriter::errorMessage() const {
    return writer_->errorMessage();
}

}  // namespace quillorbit
