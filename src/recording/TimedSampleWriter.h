#pragma once

#include "platform/audio/AudioCaptureStream.h"
#include "platform/media/MovieWriter.h"
#include "recording/CaptureSources.h"
#include "recording/RecordingLosses.h"
#include "recording/RecordingTimeline.h"

#include <QImage>
#include <QStringList>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace quillorbit {

// The one path from capture streams to a recording's file, for every timed track: the screen
// movie with its sound, the microphone's file and the webcam's movie. Streams hand it samples
// with their capture times; pause, resume and the stop are marks at a moment of the capture
// clock (RecordingTimeline), applied to each sample by its capture time, so a sample captured
// before a pause or the stop is kept wherever it was on its way, and every track of the file is
// cut at the same moment. A mark may reach the file after samples captured after it: samples
// captured after a pause wait for its resume (within a second), and a late pause cuts the same
// span after what was placed (RecordingTimeline). What the file misses is counted once, with its
// reason, in one account (RecordingLosses), reported when the file ends.
//
// In a file with video the pictures start the timeline, else the sound does.
//
// Threads: the append functions are called by the streams' threads, one thread per track at a
// time; they place the sample under a lock and hand it to the writer outside it, so sound never
// waits behind a picture and no append waits for an encoder (the writer is real-time). Held
// samples a resume releases are handed over by their track's thread at its next append, before
// its own sample, or by end() when the stream has ended. The marks and statistics() may be
// called from any thread. end() and cancel() are called once, after every stream that feeds the
// file has ended.
class TimedSampleWriter {
  public:
    struct Statistics {
        qint64 framesDelivered = 0;  // placed on the timeline (captured while recording)
        qint64 framesRepeated = 0;   // of those, the previous picture again (screen unchanged)
        // Pictures captured after a pause or the stop, on their arrival: held for a resume (and
        // placed, counted in framesDelivered then, when captured after it) or cut.
        qint64 framesPaused = 0;
        qint64 framesAppended = 0;  // accepted by the writer and kept
        qint64 framesDropped = 0;   // refused by the writer's full queue or let go from it
        // Timeline time of the last frame the writer accepted, in nanoseconds; -1 before it.
        qint64 lastFrameAppendedNs = -1;
        qint64 audioBuffersAppended = 0;
        qint64 audioBuffersDropped = 0;
        // Sample frames of sound the file does not hold (RecordingLosses::soundLeftOutFrames);
        // what the streams left out is known once end() has run.
        qint64 soundLeftOutFrames = 0;
        qint64 audioFramesEncoded = 0;  // sample frames that reached the encoder
        qint64 failedVideoAppends = 0;
        qint64 failedAudioAppends = 0;
    };

    // `writer` is writing; `names` word the report.
    TimedSampleWriter(std::unique_ptr<MovieWriter> writer, RecordingLosses::Names names);
    ~TimedSampleWriter();  // cancels a writer neither finished nor cancelled
    TimedSampleWriter(const TimedSampleWriter&) = delete;
    TimedSampleWriter& operator=(const TimedSampleWriter&) = delete;

    void pause(qint64 atNs);
    void resume(qint64 atNs);
    // Nothing is kept before the first resume().
    void pauseFromTheStart();

    void appendPicture(const QImage& image, qint64 timeNs, bool repeated = false);
    void appendSound(std::span<const float> interleaved, qint64 frameCount, int sampleRate,
                     qint64 timeNs);

    // Whether a sample started the timeline (the file holds something).
    bool hasStarted() const;
    Statistics statistics() const;
    // Where a moment of the capture clock falls in the file; absent before its first sample.
    std::optional<qint64> timelineTimeOf(qint64 timeNs) const;

    // A stream that fed the file, ended, and how the report names it ("The screen capture").
    struct EndedStream {
        QString name;
        CaptureSources::Ending ending;
    };
    // How the file ended.
    struct Outcome {
        enum class Kind {
            completed,  // the file is complete
            empty,      // it held no sample: discarded, no file left
            failed,     // it could not be finished (`error`, else the writer's status)
        };
        Kind kind = Kind::empty;
        // The streams that ended on their own ("… ended early, at 0:07 of the recording: …"),
        // then what the file misses, one sentence for each kind of loss.
        QStringList problems;
        std::exception_ptr error;  // what finishing threw (the writer's MediaError)
        QString writerReason;      // the writer's message, or "unknown writer error"
    };
    // The end of every recorded file, once the streams that fed it have ended: the streams that
    // ended on their own are reported, a file that holds no sample is discarded (the writer
    // removes it, and `path` is removed too), any other is given what its streams could not
    // give it, drained and completed. Never throws.
    Outcome end(const QString& path, const QList<EndedStream>& streams);
    // Discards the file (the writer removes it).
    void cancel();

  private:
    // The pictures a track holds for a resume: as many as the writer's own queue may keep in
    // memory (RecordingQueueBounds::kVideoBytes of frames, two at least), eight at most.
    static qsizetype mostHeldPictures(const MovieWriterOptions& options);

    static constexpr int kPictureTrack = 0;
    static constexpr int kSoundTrack = 1;

    // A sample waiting for a resume (RecordingTimeline::held).
    struct HeldSample {
        QImage image;
        bool repeated = false;
        std::vector<float> sound;
        int channels = 0;
    };
    // A sample to hand to the writer, in the order of its track.
    struct Placed {
        QImage image;
        bool repeated = false;
        std::vector<float> owned;      // the frames placed, when `sound` does not outlive them
        std::span<const float> sound;  // the frames placed: in `owned`, or in the caller's block
        qint64 placedNs = 0;
    };

    // mutex_ held. The held samples of `track` the timeline decided on, in order: those placed
    // join `out`, the others are let go.
    void collectReleased(int track, std::vector<Placed>& out);
    // mutex_ held. The pieces of a block of sound placed at once or released; with `copy`, each
    // keeps its own copy of its frames.
    static void addPieces(const QList<RecordingTimeline::SoundPiece>& pieces,
                          std::span<const float> interleaved, qint64 channels, bool copy,
                          std::vector<Placed>& out);
    // Hands samples to the writer, in order, and counts the results; mutex_ not held.
    void write(std::vector<Placed>& samples, bool pictures);
    void countAppend(MovieWriter::AppendResult result, bool picture, qint64 placedNs);
    QStringList finish();

    const std::unique_ptr<MovieWriter> writer_;
    const bool picturesStartTimeline_;
    const int soundRate_;
    const RecordingLosses::Names names_;

    mutable std::mutex mutex_;
    RecordingTimeline timeline_;                   // guarded by mutex_
    std::unordered_map<qint64, HeldSample> held_;  // guarded by mutex_
    qint64 nextKey_ = 0;                           // guarded by mutex_
    RecordingLosses losses_;                       // guarded by mutex_
    Statistics stats_;                             // guarded by mutex_
    bool finished_ = false;  // guarded by mutex_; the writer's counts are final
};

}  // namespace quillorbit
