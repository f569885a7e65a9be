#include "processing/render/ImageRecycler.h"

#include <algorithm>

namespace quillorbit {

QImage ImageRecycler::take(QSize size, QImage::Format format) {
    const std::scoped_lock lock(mutex_);
    // Images of another size or format are no use any more.
    std::erase_if(images_, [&](const QImage& image) {
        return image.size() != size || image.format() != format;
    });
    // A kept image that is detached is held here alone: every copy handed on has been dropped.
    const auto free = std::find_if(images_.begin(), images_.end(),
                                   [](const QImage& image) { return image.isDetached(); });
    if (free == images_.end()) {
        return QImage(size, format);
    }
    QImage image = std::move(*free);
    images_.erase(free);
    return image;
}

void ImageRecycler::keep(const QImage& image) {
    if (image.isNull() || kept_ <= 0) {
        return;
    }
    const std::scoped_lock lock(mutex_);
    if (std::ssize(images_) >= kept_) {
        images_.erase(images_.begin());
    }
    images_.push_back(image);
}

}  // namespace quillorbit
