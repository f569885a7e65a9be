#pragma once

#include "platform/base/MediaTime.h"
#include "platform/base/VideoCodec.h"

#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace quillorbit {

// Container of a written file; the file name's extension is not looked at.
enum class MovieContainer {
    QuickTime,  // .mov
    Mpeg4,      // .mp4
    AppleM4A,   // .m4a (audio only)
};

struct VideoTrackOptions {
    VideoCodec codec = VideoCodec::h264;
    // Size of the encoded picture (rounded down to even numbers). Appended frames of another
    // size are scaled to it.
    int width = 1920;
    int height = 1080;
    // Expected frames per second (rate control); presentation times come from the caller.
    int frameRate = 30;
    // Largest number of frames from one key frame to the next (at most one second at
    // frameRate is the usual choice). Values below 1 mean frameRate.
    int keyFrameInterval = 30;
    // Average bit rate in bits per second; 0 lets `quality` decide.
    qint64 averageBitRate = 0;
    // Quality 0...1 (1 best), used for the constant-quality setting when averageBitRate is 0
    // and, with a bit rate, ignored.
    float quality = 0.8f;
    // B-frames (frame reordering). Off for recordings and exports.
    bool allowFrameReordering = false;
    // Encoder threads; 0 means one per core.
    int threads = 0;
};

struct AudioTrackOptions {
    // Rate and channel count of the appended samples and of the AAC track.
    int sampleRate = 48000;
    int channelCount = 2;
    qint64 bitRate = 192000;
};

struct MovieWriterOptions {
    MovieContainer container = MovieContainer::QuickTime;
    std::optional<VideoTrackOptions> video;  // absent: no video track
    std::optional<AudioTrackOptions> audio;  // absent: no audio track
    // Real-time (recording) mode: the encoder runs in its zero-latency configuration (x264
    // preset "superfast", tune "zerolatency"), an append never waits (a frame the queue has no
    // room for is let go or dropped, see videoQueueSpan; a buffer that finds its queue full is
    // dropped), and the file is written fragmented: a fragment at every video key frame (or about
    // every second for audio-only files) and, besides, whatever was encoded every quarter of a
    // second of wall time, from a thread of its own, each flushed to disk as it is written, so a
    // stalled encoder leaves on disk everything it encoded before the stall. The file's header
    // goes out with the first fragment, once every track has a packet (or a track has stayed
    // silent for half a second after the first packet). Sound is encoded on a thread of its own,
    // so it never waits behind the pictures. A process that dies mid-way leaves a playable file
    // missing what was still queued (see videoQueueSpan), the picture being encoded, the last one
    // encoded when no other followed it (each is written once the encoder takes the next, which
    // gives its duration) and at most a quarter of a second of encoding. A key frame comes every
    // keyFrameInterval frames and, when frames are left out, at the first frame a keyFrameInterval
    // of media time (keyFrameInterval / frameRate seconds) after the last one. Its pictures are
    // converted to YUV with the BT.601 matrix (the stream is tagged so), by libyuv when they have
    // the track's size, on a converting thread of the writer's own as soon as they are queued,
    // ahead of the encoder (the queue then holds YUV pictures for the most part, not the appended
    // images), so an append only queues the picture. Offline (export) mode uses a quality preset
    // and the BT.709 matrix, waits for room in the queue and writes a regular file whose index is
    // written by `finish`.
    bool realTime = false;
    // Capacity of the video queue in frames (appended, being converted or converted, not yet
    // taken by the encoder) and of the audio queue in appended buffers. Offline mode waits for
    // room in a full queue.
    int videoQueueCapacity = 8;
    int audioQueueCapacity = 64;
    // Real-time mode only: the most media time each queue holds, besides its count; zero (the
    // default) leaves the count alone to bound it. The video queue always takes a new frame and
    // makes room for it by the rule of FrameThinning: a frame videoQueueSpan or more older than
    // the new one goes, and in a full queue the frame whose going leaves the shortest gap, so an
    // encoder that falls behind takes frames spread evenly over the recording (the movie's first
    // frame stays until the encoder takes it; with nothing else to let go the new frame is
    // dropped). A sound buffer is dropped when the sample frames queued with it would last longer
    // than audioQueueSpan (a buffer appended to an empty queue is always taken) or the queue holds
    // audioQueueCapacity buffers. Frames let go or dropped count in droppedVideoFrames(), buffers
    // in droppedAudioBuffers().
    MediaTime videoQueueSpan{0, 1};
    MediaTime audioQueueSpan{0, 1};
    // Called on the video encoding thread (on the audio one in a file without video) before it
    // takes each sample from its queue, and before it drains the encoder at the end; a test holds
    // it to stall the encoder. Empty in use. finish() waits for it to return.
    std::function<void()> encoderGate;
};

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
    [[nodiscard]] static std::unique_ptr<MovieWriter> create(const QString& path,
                                                             const MovieWriterOptions& options);

    ~MovieWriter();  // cancels when neither finished nor cancelled
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    const MovieWriterOptions& options() const;
    QString path() const;

    // Appends one BGRA frame (QImage::Format_ARGB32_Premultiplied, Format_ARGB32 or
    // Format_RGB32; other formats are converted) at `presentationTime`, which must be later
    // than the previous frame's after rounding to 1/90000 s. The writer keeps a shallow copy of
    // the image until it is encoded (in real-time mode, until it is converted, when libyuv
    // converts it): an image that wraps memory the caller reuses must be deep-copied first. Offline
    // mode blocks while the video queue is full.
    AppendResult appendVideoFrame(const QImage& frame, MediaTime presentationTime);

    // Appends interleaved float samples (channelCount values per frame, nominally −1...1) that
    // start at `presentationTime`. Samples are placed on the track at their time: a gap before
    // them is filled with silence, samples overlapping what is already written are skipped.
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

    // Samples dropped in real-time mode because their queue was full (frames let go from the
    // queue for newer ones included).
    qint64 droppedVideoFrames() const;
    qint64 droppedAudioBuffers() const;
    // The sample frames of those dropped audio buffers, and of sound left out because it
    // overlapped what the track already held (in either mode).
    qint64 droppedAudioFrames() const;
    // Video frames and audio sample frames that reached the encoders.
    qint64 encodedVideoFrames() const;
    qint64 encodedAudioFrames() const;

  private:
    class Impl;
    explicit MovieWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillorbit
