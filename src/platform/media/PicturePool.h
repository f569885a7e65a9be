#pragma once

#include "platform/media/FfmpegHandles.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace quillorbit {

// The YUV pictures of a video track's encoded size: made as needed, given back after use and
// handed out again, so a track that keeps a few pictures in flight does not allocate one per
// frame. It makes a picture only when it keeps none, so the pictures it keeps and those in use
// together never outnumber the most that were in use at once. It counts the pictures alive (kept
// here or held anywhere, until the last frame sharing a picture's pixels lets go of them) and
// the most that were alive at once.
//
// Threads: any thread; one lock of its own, never held while taking another. Pictures may
// outlive the pool.
class PicturePool {
  public:
    // Pictures of `format` (an AVPixelFormat), `width` × `height`.
    PicturePool(int format, int width, int height);
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // A writable picture: one kept, else a new one; null when there is no memory for one.
    ffmpeg::FramePtr take();
    // Keeps `picture` for take() when no other frame shares its pixels; else lets go of it (its
    // pixels go with the last frame that shares them).
    void giveBack(ffmpeg::FramePtr picture);

    int alive() const;
    int peakAlive() const;

    // Shared with the pictures' pixels, which count themselves out when freed.
    struct Counts {
        std::atomic<int> alive{0};
        std::atomic<int> peak{0};
    };

  private:
    ffmpeg::FramePtr make();

    const int format_;
    const int width_;
    const int height_;
    const std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
    std::mutex mutex_;
    std::vector<ffmpeg::FramePtr> kept_;  // guarded by mutex_
};

}  // namespace quillorbit
