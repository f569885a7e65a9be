#pragma once

#include <QImage>
#include <QSize>

#include <mutex>
#include <vector>

namespace quillorbit {

// Recycles the images frames are composed into: an image handed out, composed and kept is
// handed out again once nobody else holds it (every copy made of it is gone). Composing into a
// recycled image skips the allocation of a new one and the first touch of its pages, which costs
// more than the composition itself where large blocks are mapped afresh on every allocation.
//
// Any thread: the threads that compose frames share one recycler, so an image any of them
// composed is reused by the next to ask once it is free.
class ImageRecycler {
  public:
    // Keeps up to `kept` images: as many as may be held elsewhere at once (cached, or on their
    // way to a window) plus one, or none is ever free again.
    explicit ImageRecycler(int kept) : kept_(kept) {}

    // An image of `size` and `format` that nobody else holds, so it is written without a copy,
    // its pixels left as they were: a kept one nobody holds any more, else a new one (null when
    // it cannot be allocated).
    QImage take(QSize size, QImage::Format format);
    // Keeps `image` (composed into, and handed on) for reuse once its copies are gone; the
    // oldest kept image goes when more would be kept.
    void keep(const QImage& image);

  private:
    int kept_;
    std::mutex mutex_;
    std::vector<QImage> images_;  // guarded by mutex_
};

}  // namespace quillorbit
