#pragma once

#include "platform/media/MovieWriter.h"

#include <QtGlobal>

#include <chrono>

namespace quillorbit {

// How far the writer of a recording's file (the screen movie, the microphone's sound, the
// webcam's movie) may fall behind what its sources deliver before it leaves samples out. What
// waits in its queues is also what a process that dies loses, besides what the writer encoded
// but has not written out yet (see MovieWriterOptions::realTime).
//
// Frames: a few, within a second. An encoder slower than the frame rate works this many frames
// behind the newest (its lag is the count over the rate it encodes at), and the queue lets frames
// go so that those it takes stay evenly spread (FrameThinning); a short count keeps that lag
// small, so the rest of the second is room to spread a hiccup of the encoder over, instead of
// losing a stretch of the movie. Sound: by the time it holds, since the sound server chooses the
// buffers' length (as fine as 1 ms with a low-latency player on the sink); it is encoded on a
// thread of its own and never waits behind the pictures.
class RecordingQueueBounds {
  public:
    // The frames waiting for the encoder start less than this apart.
    static constexpr std::chrono::milliseconds kVideoSpan{1000};
    // At most this many frames wait for the encoder ...
    static constexpr int kVideoFrames = 8;
    // ... and the writer keeps at most this much memory in YUV pictures: those of the frames
    // waiting, the one being encoded and those kept for reuse, which number at most the frames
    // waiting plus MovieWriter::kVideoPicturesBeyondQueue. Fewer frames wait only for pictures of
    // more than about 4.97 million pixels (four at 3840x2160, whose five pictures take 59.3 MiB);
    // at least two wait, so pictures of more than about 14.9 million pixels (three of them) take
    // more. Each frame waits as the appended image until it is converted (at once, on the
    // writer's converting thread, when it has the track's size), which is the caller's memory.
    static constexpr qint64 kVideoBytes = qint64{64} << 20;
    // The sound waiting for the encoder lasts at most this much.
    static constexpr std::chrono::milliseconds kSoundSpan{2000};

    // Bounds the queues of the tracks `options` has (its video size given) so.
    static void apply(MovieWriterOptions& options);
};

}  // namespace quillorbit
