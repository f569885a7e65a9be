#pragma once

#include "platform/audio/AudioCaptureStream.h"
#include "platform/media/MovieWriter.h"
#include "recording/CaptureSources.h"
#include "recording/RecordingLosses.h"
#include "recording/RecordingTimeline.h"

#include <QImage>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace quillorbit {

// The one path from capture streams to a recording's file, for every timed track: the screen
// movie with its sound, the microphone's file and the webcam's movie. Streams hand it samples
// with their capture times; pause, resume and the stop are marks at a moment of the capture
// clock (RecordingTimeline), applied to each sample by its capture time, so a sample captured
// before a pause or the stop is kept wherever it was on its way, and every track of the file is
// cut at the same moment. What the file misses is counted once, with its reason, in one account
// (RecordingLosses), reported by finish().
//
// In a file with video the pictures start the timeline, else the sound does.
//
// Threads: the append functions are called by the streams' threads, one thread per track at a
// time; they place the sample under a lock and hand it to the writer outside it, so sound never
// waits behind a picture and no append waits for an encoder (the writer is real-time). The marks
// and statistics() may be called from any thread. finish() and cancel() are called once, after
// every stream that feeds the file has ended.
class TimedSampleWriter {
  public:
    struct Statistics {
        qint64 framesDelivered = 0;  // placed on the timeline (captured while recording)
        qint64 framesRepeated = 0;   // of those, the previous picture again (screen unchanged)
        qint64 framesAppended = 0;   // accepted by the writer and kept
        qint64 framesDropped = 0;    // refused by the writer's full queue or let go from it
        // Timeline time of the last frame the writer accepted, in nanoseconds; -1 before it.
        qint64 lastFrameAppendedNs = -1;
        qint64 audioBuffersAppended = 0;
        qint64 audioBuffersDropped = 0;
        // Sample frames of sound the file does not hold (RecordingLosses::soundLeftOut); what the
        // streams left out is known once finish() has run.
        qint64 audioFramesDropped = 0;
        qint64 audioFramesEncoded = 0;  // sample frames that reached the encoder
        qint64 failedVideoAppends = 0;
        qint64 failedAudioAppends = 0;
    };

    // `writer` is writing. With `onFrameTicks`, the pictures come on a fixed tick and the marks
    // move to it (RecordingTimeline). `names` word the report.
    TimedSampleWriter(std::unique_ptr<MovieWriter> writer, bool onFrameTicks,
                      RecordingLosses::Names names);
    ~TimedSampleWriter();  // cancels a writer neither finished nor cancelled
    TimedSampleWriter(const TimedSampleWriter&) = delete;
    TimedSampleWriter& operator=(const TimedSampleWriter&) = delete;

    void pause(qint64 atNs);
    void resume(qint64 atNs);
    // Nothing is kept before the first resume().
    void pauseFromTheStart();

    void appendPicture(const QImage& image, qint64 timeNs, qint64 durationNs,
                       bool repeated = false);
    void appendSound(std::span<const float> interleaved, qint64 frameCount, int sampleRate,
                     qint64 timeNs);

    // Whether a sample started the timeline (the file holds something).
    bool hasStarted() const;
    Statistics statistics() const;
    // Where a moment of the capture clock falls in the file; absent before its first sample.
    std::optional<qint64> timelineTimeOf(qint64 timeNs) const;

    // The problem to report for a stream of this file that ended on its own ("The screen
    // capture ended early: …"), with where its sound ended in the file when it knows; absent
    // when the stream ran until it was stopped.
    std::optional<QString> endingProblem(const QString& streamName,
                                         const CaptureSources::Ending& ending) const;
    // Adds what the sound stream that fed the file could not give it.
    void addStreamAccount(const AudioStreamAccount& account);
    // Drains and completes the file; throws the writer's MediaError when it fails. The result
    // is the report of what the file misses, one sentence for each kind of loss.
    QStringList finish();
    // Discards the file (the writer removes it).
    void cancel();

    MovieWriter::Status status() const;
    QString errorMessage() const;

  private:
    void countAppend(MovieWriter::AppendResult result, bool picture);

    const std::unique_ptr<MovieWriter> writer_;
    const bool picturesStartTimeline_;
    const int soundRate_;
    const RecordingLosses::Names names_;

    mutable std::mutex mutex_;
    RecordingTimeline timeline_;  // guarded by mutex_
    RecordingLosses losses_;      // guarded by mutex_
    Statistics stats_;            // guarded by mutex_
    bool finished_ = false;       // guarded by mutex_; the writer's counts are final
};

}  // namespace quillorbit
