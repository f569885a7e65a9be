#pragma once

#include "platform/base/MediaTime.h"
#include "platform/base/VideoCodec.h"

#include <QtGlobal>

#include <optional>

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
    // second of wall time, from a thread of its own, each written out to the file as it is cut
    // (flushed from the writer's buffers to the operating system, not synced to the disk), so a
    // stalled encoder leaves in the file everything it encoded before the stall. The file's header
    // goes out with the first fragment, once every track has a packet (or a track has stayed
    // silent for half a second after the first packet). Sound is encoded on a thread of its own,
    // so it never waits behind the pictures. A process that dies mid-way leaves a playable file
    // missing what was still queued (see videoQueueSpan and audioQueueSpan), the sound gathered
    // for an AAC frame not yet whole (less than 1024 sample frames), the picture being encoded,
    // the last one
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
    // room in a full queue. The video track keeps at most videoQueueCapacity +
    // MovieWriter::kVideoPicturesBeyondQueue YUV pictures alive, those kept for reuse included.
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
};

}  // namespace quillorbit
