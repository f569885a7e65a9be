/*
 * Takes pictures and blocks of sound stamped with capture times, asks the timeline where each
 * falls and passes the placed ones to the movie writer. appendPicture() and appendSound() decide
 * under mutex_, gather a local batch of Placed samples and give it to write() once the lock is
 * free; write() locks again for each result it counts. A sample that must wait goes into held_
 * under its key, and collectReleased() fetches it by that key later. end() closes the file: it
 * adds the streams' own losses, then lets finish() write what was released, complete the writer
 * and build the report.
 */
#include "recording/TimedSampleWriter.h"

#include "recording/RecordingQueueBounds.h"

#include <QFile>

#include <algorithm>

namespace quillorbit {

// The initialisers read the options through writer_, which works because the class declares
// writer_ first; the writer must not be null. Without an audio track soundRate_ is 0, and end()
// then skips turning durations into frames. The timeline's 2 tracks are kPictureTrack and
// kSoundTrack.
TimedSampleWriter::TimedSampleWriter(std::unique_ptr<MovieWriter> writer,
                                     RecordingLosses::Names names)
    : writer_(std::move(writer)),
      picturesStartTimeline_(writer_->options().video.has_value()),
      soundRate_(writer_->options().audio ? writer_->options().audio->sampleRate : 0),
      names_(std::move(names)),
      timeline_(2, mostHeldPictures(writer_->options())) {}

qsizetype TimedSampleWriter::mostHeldPictures(const MovieWriterOptions& options) {
    if (!options.video) {
        return RecordingTimeline::kMostHeldPictures;
    }
    // Four bytes a pixel: 1280×720 makes 3,686,400 bytes a picture. The first factor is widened to
    // qint64 so the product is not formed in int, and the floor of 1 keeps a zero side from
    // causing a division by zero below.
    const qint64 pictureBytes =
        std::max<qint64>(1, qint64{options.video->width} * options.video->height * 4);
    // Larger pictures lower the number held, but never under 2, even when two of them exceed the
    // byte limit.
    return std::clamp<qsizetype>(RecordingQueueBounds::kVideoBytes / pictureBytes, 2,
                                 RecordingTimeline::kMostHeldPictures);
}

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

void TimedSampleWriter::collectReleased(int track, std::vector<Placed>& out) {
    for (const RecordingTimeline::Release& release : timeline_.takeReleased(track)) {
        const auto found = held_.find(release.key);
        // A release whose key has no stored sample is passed over, so a sample must be in held_
        // before this runs.
        if (found == held_.end()) {
            continue;
        }
        // A block of sound can be released in parts. While the timeline still holds it, the entry
        // is copied and kept for the next part; on its last release it is moved out, which must
        // come before the erase that destroys the entry.
        HeldSample sample = release.stillHeld ? found->second : std::move(found->second);
        if (!release.stillHeld) {
            held_.erase(found);
        }
        // Tested after the erase, so a sample the timeline decided against leaves held_ too.
        if (release.verdict != RecordingTimeline::Verdict::placed) {
            continue;
        }
        if (track == kPictureTrack) {
            ++stats_.framesDelivered;
            stats_.framesRepeated += sample.repeated ? 1 : 0;
            out.push_back(
                Placed{std::move(sample.image), sample.repeated, {}, {}, release.placedNs});
        } else {
            // The held block goes when this call ends: its pieces are copied.
            addPieces(release.pieces, sample.sound, sample.channels, true, out);
        }
    }
}

void TimedSampleWriter::addPieces(const QList<RecordingTimeline::SoundPiece>& pieces,
                                  std::span<const float> interleaved, qint64 channels, bool copy,
                                  std::vector<Placed>& out) {
    for (const RecordingTimeline::SoundPiece& piece : pieces) {
        Placed placed{{}, false, {}, {}, piece.placedNs};
        // Pieces count sample frames, the span counts single floats: in stereo, 960 frames from
        // frame 480 are 1920 floats from index 960. A piece must lie inside the block, as
        // subspan() does not check its bounds.
        placed.sound = interleaved.subspan(static_cast<size_t>(piece.firstFrame * channels),
                                           static_cast<size_t>(piece.frameCount * channels));
        if (copy) {
            placed.owned.assign(placed.sound.begin(), placed.sound.end());
            placed.sound = placed.owned;  // moving `placed` keeps the buffer where it is
        }
        out.push_back(std::move(placed));
    }
}

void TimedSampleWriter::appendPicture(const QImage& image, qint64 timeNs, bool repeated) {
    std::vector<Placed> placed;
    {
        std::lock_guard lock(mutex_);
        // Each sample uses up a key, held or not, so no two samples share one.
        const qint64 key = nextKey_++;
        const RecordingTimeline::PicturePlacement placement =
            timeline_.placePicture(kPictureTrack, key, timeNs, picturesStartTimeline_);
        if (placement.verdict == RecordingTimeline::Verdict::held) {
            // Copying a QImage shares its pixels, so holding a picture is cheap. An image built
            // over a caller's buffer would need that buffer to last, unchanged, until the release.
            held_[key] = HeldSample{image, repeated, {}, 0};
        }
        if (placement.verdict == RecordingTimeline::Verdict::held ||
            placement.verdict == RecordingTimeline::Verdict::cut) {
            ++stats_.framesPaused;
        }
        // Pictures a resume released were captured before this one.
        collectReleased(kPictureTrack, placed);
        if (placement.verdict == RecordingTimeline::Verdict::outOfOrder) {
            losses_.addOutOfOrderPicture();
        } else if (placement.verdict == RecordingTimeline::Verdict::placed) {
            // Counted at placement, before the writer has answered; countAppend() works
            // framesAppended out from this number.
            ++stats_.framesDelivered;
            stats_.framesRepeated += repeated ? 1 : 0;
            placed.push_back(Placed{image, repeated, {}, {}, placement.placedNs});
        }
    }
    write(placed, true);
}

void TimedSampleWriter::appendSound(std::span<const float> interleaved, qint64 frameCount,
                                    int sampleRate, qint64 timeNs) {
    // A block that does not divide evenly into frames is ignored and enters no count: 1920 floats
    // for 960 frames are 2 channels, 1921 are refused. Testing frameCount first also keeps zero
    // out of the remainder and the division below.
    if (frameCount <= 0 || sampleRate <= 0 || interleaved.size() % frameCount != 0) {
        return;
    }
    const auto channels = static_cast<qint64>(interleaved.size()) / frameCount;
    std::vector<Placed> placed;
    {
        std::lock_guard lock(mutex_);
        const qint64 key = nextKey_++;
        // The last argument is the reverse of the one appendPicture() passes, so just one of the
        // two tracks can start the timeline.
        const RecordingTimeline::SoundPlacement placement = timeline_.placeSound(
            kSoundTrack, key, timeNs, frameCount, sampleRate, !picturesStartTimeline_);
        // The whole block is copied, even when some of its pieces are placed at once: the caller's
        // buffer need not outlive this call, and pieces released later still count their first
        // frame from the start of the block.
        if (placement.held) {
            held_[key] = HeldSample{{},
                                    false,
                                    std::vector<float>(interleaved.begin(), interleaved.end()),
                                    static_cast<int>(channels)};
        }
        collectReleased(kSoundTrack, placed);
        // The block stays valid until the samples are written, before this call returns.
        addPieces(placement.pieces, interleaved, channels, false, placed);
    }
    write(placed, false);
}

void TimedSampleWriter::write(std::vector<Placed>& samples, bool pictures) {
    for (Placed& sample : samples) {
        const MediaTime time{sample.placedNs, MediaTime::kNanosecondTimescale};
        const MovieWriter::AppendResult result =
            pictures ? writer_->appendVideoFrame(sample.image, time)
                     : writer_->appendAudioSamples(sample.sound, time);
        // Taken for each result and let go before the next append, so marks and statistics() can
        // get in between two samples.
        std::lock_guard lock(mutex_);
        countAppend(result, pictures, sample.placedNs);
    }
}

void TimedSampleWriter::countAppend(MovieWriter::AppendResult result, bool picture,
                                    qint64 placedNs) {
    // A refused sample goes into both the statistics and the loss account. Dropped sound is
    // counted below by buffers only; its frames reach the account through the writer's totals in
    // finish().
    if (result == MovieWriter::AppendResult::Rejected ||
        result == MovieWriter::AppendResult::Failed) {
        if (picture) {
            ++stats_.failedVideoAppends;
            losses_.addRefusedPicture();
        } else {
            ++stats_.failedAudioAppends;
            losses_.addRefusedSound();
        }
    }
    if (picture) {
        if (result == MovieWriter::AppendResult::Accepted) {
            stats_.lastFrameAppendedNs = placedNs;
        }
        // The writer drops a frame or lets queued ones go for newer ones: it counts both.
        stats_.framesDropped = writer_->droppedVideoFrames();
        // The writer's drop count is a running total, so both numbers are set anew, not added to:
        // 100 delivered, 3 dropped and 1 failed leave 96 appended.
        stats_.framesAppended =
            stats_.framesDelivered - stats_.framesDropped - stats_.failedVideoAppends;
    } else if (result == MovieWriter::AppendResult::Accepted) {
        ++stats_.audioBuffersAppended;
    } else if (result == MovieWriter::AppendResult::Dropped) {
        ++stats_.audioBuffersDropped;
    }
}

// Locks mutex_, which is not recursive: like timelineTimeOf(), it must be called with the lock
// free, as end() does.
bool TimedSampleWriter::hasStarted() const {
    std::lock_guard lock(mutex_);
    return timeline_.hasStarted();
}

TimedSampleWriter::Statistics TimedSampleWriter::statistics() const {
    std::lock_guard lock(mutex_);
    Statistics s = stats_;
    // Until finish() has run, the sound left out is a sum of three live counts. finish() then
    // folds the writer's and the timeline's share into losses_, so adding them again would show
    // 480 lost frames as 960.
    if (!finished_) {
        s.audioFramesEncoded = writer_->encodedAudioFrames();
        s.soundLeftOutFrames = losses_.soundLeftOutFrames() + writer_->droppedAudioFrames() +
                               timeline_.soundLostFrames();
    }
    return s;
}

std::optional<qint64> TimedSampleWriter::timelineTimeOf(qint64 timeNs) const {
    std::lock_guard lock(mutex_);
    return timeline_.timelineTimeOf(timeNs);
}

TimedSampleWriter::Outcome TimedSampleWriter::end(const QString& path,
                                                  const QList<EndedStream>& streams) {
    Outcome outcome;
    // Comes before the test for an empty file, so a stream's failure is reported even when the
    // file is then discarded.
    for (const EndedStream& stream : streams) {
        const std::optional<QString>& failure = stream.ending.failure;
        if (!failure) {
            continue;
        }
        std::optional<qint64> endedAt;
        if (stream.ending.sound.endedAtNs) {
            endedAt = timelineTimeOf(*stream.ending.sound.endedAtNs);
        }
        // There is no time to show when the stream's account has none or the timeline never
        // started.
        if (!endedAt) {
            outcome.problems.append(stream.name + QStringLiteral(" ended early: ") + *failure);
            continue;
        }
        // Whole seconds, rounded down: 67.9 s reads 1:07. The name and the failure text are joined
        // outside arg(), so a percent sign in them is not taken for a placeholder.
        const qint64 seconds = *endedAt / RecordingTimeline::kNanosecondsPerSecond;
        outcome.problems.append(stream.name +
                                QStringLiteral(" ended early, at %1:%2 of the recording: ")
                                    .arg(seconds / 60)
                                    .arg(seconds % 60, 2, 10, QLatin1Char('0')) +
                                *failure);
    }
    // Returning here skips finish() and leaves `error` null and writerReason empty.
    if (!hasStarted()) {
        cancel();
        QFile::remove(path);
        outcome.kind = Outcome::Kind::empty;
        return outcome;
    }
    {
        std::lock_guard lock(mutex_);
        using Sound = RecordingLosses::Sound;
        // These losses must be in before finish(), which builds the report from losses_.
        for (const EndedStream& stream : streams) {
            const AudioStreamAccount& account = stream.ending.sound;
            losses_.addSound(Sound::streamBehind, account.behindFrames);
            losses_.addSound(Sound::streamAtStop, account.atStopFrames);
            losses_.addSound(Sound::notDelivered, account.serverHeldFrames);
            losses_.addSound(Sound::streamFailure, account.atFailureFrames);
            if (soundRate_ > 0) {
                // A duration becomes frames at the file's rate: 250 ms at 48,000 Hz are 12,000
                // frames. Multiplying first keeps the precision, and the product fits qint64 up to
                // about 53 hours at that rate.
                const auto frames = [this](qint64 ns) {
                    return ns * soundRate_ / RecordingTimeline::kNanosecondsPerSecond;
                };
                losses_.addSound(Sound::notRecorded, frames(account.holeNs));
                losses_.addSound(Sound::suspended, frames(account.suspendedNs));
            }
        }
    }
    try {
        // If finish() throws, problems keeps just the early endings, and the stored exception
        // makes the kind `failed` whatever the writer's status.
        outcome.problems += finish();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    // Filled in after a success too, so it tells something only when the kind is `failed`.
    outcome.writerReason = writer_->errorMessage().isEmpty()
                               ? QStringLiteral("unknown writer error")
                               : writer_->errorMessage();
    outcome.kind = !outcome.error && writer_->status() == MovieWriter::Status::Completed
                       ? Outcome::Kind::completed
                       : Outcome::Kind::failed;
    return outcome;
}

QStringList TimedSampleWriter::finish() {
    // What a resume released and no append of its track took goes in first; what is still
    // held waited for a resume that never came.
    std::vector<Placed> pictures;
    std::vector<Placed> sound;
    {
        // The lock covers the collecting alone: write() locks mutex_ itself and would deadlock in
        // here.
        std::lock_guard lock(mutex_);
        collectReleased(kPictureTrack, pictures);
        collectReleased(kSoundTrack, sound);
        (void)timeline_.releaseAll();
        held_.clear();
    }
    write(pictures, true);
    write(sound, false);
    // Runs without the lock, so statistics() can answer while the writer finishes.
    writer_->finish();  // a MediaError with FFmpeg's message passes through
    std::lock_guard lock(mutex_);
    // Final once the encoder has placed every sample.
    losses_.addSound(RecordingLosses::Sound::queueFull, writer_->droppedAudioFramesQueueFull());
    losses_.addSound(RecordingLosses::Sound::overlapped, writer_->overlappedAudioFrames());
    losses_.addSound(RecordingLosses::Sound::heldTooLong, timeline_.soundLostFrames());
    // Set under the same lock as the final totals, so statistics() sees either the live sums or
    // the finished ones.
    finished_ = true;
    stats_.audioFramesEncoded = writer_->encodedAudioFrames();
    stats_.soundLeftOutFrames = losses_.soundLeftOutFrames();
    const QString reason = writer_->errorMessage().isEmpty()
                               ? QStringLiteral("unknown writer error")
                               : writer_->errorMessage();
    return losses_.report(names_, soundRate_, reason);
}

// Leaves finished_ false, so statistics() goes on reading the writer's own counts.
void TimedSampleWriter::cancel() {
    writer_->cancel();
}

}  // namespace quillorbit
