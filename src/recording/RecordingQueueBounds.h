#pragma once

#include "platform/media/MovieWriter.h"

#include <QtGlobal>

#include <chrono>

namespace quillorbit {

// How far the writer of a recording's file (the screen movie, the microphone's sound, the
// webcam's movie) may fall behind what its sources deliver before it leaves samples out: its
// queues are bounded by the media time they hold, not by a count of samples, since the sources
// choose the samples' length (the sound server cuts sound into buffers as fine as 1 ms with a
// low-latency player on the sink, and a camera may keep a frame rate of its own). What waits in
// them is also what a process that dies loses, besides what the writer encoded but has not
// written out yet (see MovieWriterOptions::realTime).
class RecordingQueueBounds {
  public:
    // The frames waiting for the encoder start less than this apart, so the encoder may stall
    // that long without a frame being left out (see MovieWriterOptions::videoQueueSpan).
    static constexpr std::chrono::milliseconds kVideoSpan{1500};
    // The sound waiting for the encoder lasts at most this much; in a file with video this much
    // more than kVideoSpan, as it waits behind the frames (the writer takes the samples in time
    // order), so a stalled encoder leaves frames out first and sound only this much later.
    static constexpr std::chrono::milliseconds kSoundBeyondVideo{2000};
    // The most memory the queued frames take as YUV pictures, which binds before kVideoSpan
    // only for large pictures at high rates (3840x2160 from 30 fps, 1920x1080 at 120).
    static constexpr qint64 kVideoBytes = qint64{512} << 20;

    // Bounds the queues of the tracks `options` has (its video size given) so.
    static void apply(MovieWriterOptions& options);
};

}  // namespace quillorbit
