#pragma once

#include "platform/base/MediaTime.h"
#include "platform/media/MovieWriterOptions.h"

#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

namespace quillorbit {

// Writes one movie or audio file with at most one video and one audio track.
//
// The timeline starts at time zero: presentation times given to the append functions are
// offsets from the start of the file, and the first video frame should come at zero. Each track
// is encoded on a thread of the writer's own, fed by a bounded queue of its own (a video track
// has one more thread, which converts the queued pictures ahead of its encoder; in real-time mode
// another writes out what was encoded every quarter of a second).
//
// Threads: every member may be called from any thread; appends of one track must come from one
// thread at a time (video and audio may come from two different threads, and an append of one
// track never waits for the other's). `finish` and `cancel` block until the writer's threads
// have stopped; call them once, after the last append, without holding a lock an appending
// thread may wait for.
//
// Failure: the first error of the encoder or the muxer moves the writer to `Failed`; later
// appends return `Failed`, `finish` throws that error (a MediaError carrying FFmpeg's message)
// and `errorMessage` gives its text.
class MovieWriter {
  public:
    enum class Status { Writing, Completed, Failed, Cancelled };

    // The YUV pictures of its encoded size a video track keeps alive at once number at most
    // videoQueueCapacity plus this many: one for each frame queued (converted ahead, or being
    // converted) and the one being encoded, those kept for reuse among them (a picture is made
    // only when none is kept for reuse). A frame the converter could not convert ahead (another
    // size or format) waits in the queue as the appended image instead, and is converted into one
    // of the same pictures when encoded. peakVideoPictures() gives the most kept alive at once.
    static constexpr int kVideoPicturesBeyondQueue = 1;

    enum class AppendResult {
        Accepted,  // queued for encoding (a real-time frame may still be let go for newer ones)
        Dropped,   // real-time mode: no room for it in its queue; counted in dropped*()
        Rejected,  // invalid sample (null image, negative or non-increasing time, wrong size of
                   // buffer, no such track); the writer goes on
        Failed,    // the writer is not writing (failed, finished or cancelled)
    };

    // Creates the file (replacing one that exists) and starts writing. Throws MediaError when
    // the options are invalid (no track, an audio-only container with a video track, a size
    // below 2x2), when an encoder cannot be opened, or when the file cannot be created. Blocks
    // while the encoders open.
    //
    // `encoderGate` is a seam for tests, empty in use: when given, it is called on the video
    // encoding thread (on the audio one in a file without video) before that thread takes each
    // sample from its queue and before it drains the encoder at the end, so a test that holds it
    // stalls the encoder. finish() waits for it to return.
    [[nodiscard]] static std::unique_ptr<MovieWriter> create(
        const QString& path, const MovieWriterOptions& options,
        std::function<void()> encoderGate = {});

    ~MovieWriter();  // cancels when neither finished nor cancelled
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    const MovieWriterOptions& options() const;
    QString path() const;

    // Appends one BGRA frame (QImage::Format_ARGB32_Premultiplied, Format_ARGB32 or
    // Format_RGB32; other formats are converted) at `presentationTime`, which must be later
    // than the previous frame's after rounding to 1/90000 s. The writer keeps a shallow copy of
    // the image until it is converted, which its converting thread does as soon as it is queued
    // when the image has the track's size and a BGRA format, else until it is encoded: an image
    // that wraps memory the caller reuses must be deep-copied first unless it is converted ahead
    // (its memory is then given back within moments of the append). Offline mode blocks while
    // the video queue is full.
    AppendResult appendVideoFrame(const QImage& frame, MediaTime presentationTime);

    // Appends interleaved float samples (channelCount values per frame, nominally −1...1) that
    // start at `presentationTime`. Samples are placed on the track at their time: a gap before
    // them is filled with silence, samples overlapping what is already written are skipped and
    // counted (a gap or overlap of up to half an AAC frame is absorbed instead; see
    // overlappedAudioFrames).
    // An empty buffer is accepted and does nothing. The samples are copied. Offline mode
    // blocks while the audio queue is full.
    AppendResult appendAudioSamples(std::span<const float> interleaved, MediaTime presentationTime);

    // True when an append of that track would not wait (offline) or drop or let go of anything
    // (real-time; for video, a frame no later than the newest one queued).
    bool isReadyForVideo() const;
    bool isReadyForAudio() const;

    // Drains both queues, flushes the encoders and completes the file. Throws MediaError when
    // the writer failed before or fails now; the file is then left as written. Calling it again
    // after success does nothing.
    void finish();

    // Stops writing, discards what is queued and removes the file. Does nothing after a
    // successful `finish`. Never throws.
    void cancel();

    Status status() const;
    QString errorMessage() const;  // empty unless Failed

    // Samples left out in real-time mode: frames dropped when appended or let go from the queue
    // for newer ones (see videoQueueSpan), sound buffers dropped when appended (see
    // audioQueueSpan).
    qint64 droppedVideoFrames() const;
    qint64 droppedAudioBuffers() const;
    // Sound left out, in sample frames, by its reason; each frame is counted under one reason
    // only, so a caller reports each count once:
    //  - droppedAudioFramesQueueFull: those of the buffers droppedAudioBuffers() counts (real-time
    //    mode: the queue held its count or its span, see audioQueueSpan);
    //  - overlappedAudioFrames: sound that overlapped what the track already held by more than
    //    half an AAC frame (512 sample frames), its time having moved back (either mode); the
    //    part that overlaps is left out, the rest of the buffer is kept.
    // Neither counts a gap: sound appended after a gap of more than half an AAC frame is placed at
    // its time and the gap becomes silence in the track; a gap or overlap of up to half an AAC
    // frame is absorbed (the sound is placed right after what the track holds, nothing left out).
    qint64 droppedAudioFramesQueueFull() const;
    qint64 overlappedAudioFrames() const;
    // The sum of the two.
    qint64 droppedAudioFrames() const;
    // The most YUV pictures the video track kept alive at once (see kVideoPicturesBeyondQueue);
    // 0 without video.
    int peakVideoPictures() const;
    // Video frames and audio sample frames that reached the encoders.
    qint64 encodedVideoFrames() const;
    qint64 encodedAudioFrames() const;

  private:
    class Impl;
    explicit MovieWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillorbit
