#include "platform/media/PicturePool.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

namespace quillorbit {

namespace {

// The pixels FFmpeg allocated for a picture, and the pool's counts to leave when they go.
struct CountedPicturePixels {
    AVBufferRef* pixels = nullptr;
    std::shared_ptr<PicturePool::Counts> counts;
};

void freeCountedPicturePixels(void* opaque, uint8_t* /*data*/) {
    auto* counted = static_cast<CountedPicturePixels*>(opaque);
    av_buffer_unref(&counted->pixels);
    --counted->counts->alive;
    delete counted;
}

}  // namespace

PicturePool::PicturePool(int format, int width, int height)
    : format_(format), width_(width), height_(height) {}

PicturePool::~PicturePool() = default;

ffmpeg::FramePtr PicturePool::take() {
    {
        std::scoped_lock lock(mutex_);
        if (!kept_.empty()) {
            ffmpeg::FramePtr picture = std::move(kept_.back());
            kept_.pop_back();
            return picture;
        }
    }
    return make();
}

void PicturePool::giveBack(ffmpeg::FramePtr picture) {
    if (!picture || av_frame_is_writable(picture.get()) == 0) {
        return;
    }
    std::scoped_lock lock(mutex_);
    kept_.push_back(std::move(picture));
}

int PicturePool::alive() const {
    return counts_->alive;
}

int PicturePool::peakAlive() const {
    return counts_->peak;
}

// A new picture whose first buffer (the pixels of every plane, or the first plane's) counts the
// picture alive until it is freed.
ffmpeg::FramePtr PicturePool::make() {
    ffmpeg::FramePtr picture(av_frame_alloc());
    if (!picture) {
        return nullptr;
    }
    picture->format = format_;
    picture->width = width_;
    picture->height = height_;
    if (av_frame_get_buffer(picture.get(), 0) < 0) {
        return nullptr;
    }
    auto* counted = new CountedPicturePixels{picture->buf[0], counts_};
    AVBufferRef* wrapper = av_buffer_create(picture->buf[0]->data, picture->buf[0]->size,
                                            freeCountedPicturePixels, counted, 0);
    if (wrapper == nullptr) {
        delete counted;  // the frame still owns the pixels
        return nullptr;
    }
    picture->buf[0] = wrapper;
    const int now = ++counts_->alive;
    int peak = counts_->peak;
    while (now > peak && !counts_->peak.compare_exchange_weak(peak, now)) {
    }
    return picture;
}

}  // namespace quillorbit
