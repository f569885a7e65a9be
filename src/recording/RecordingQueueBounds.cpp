/*
 * Turns the limits on memory and waiting time into queue settings, working out how many pictures
 * fit from the video size.
 */
#include "recording/RecordingQueueBounds.h"

#include <algorithm>
#include <limits>

namespace quillorbit {

void RecordingQueueBounds::apply(MovieWriterOptions& options) {
    const auto span = [](std::chrono::milliseconds ms) { return MediaTime{ms.count(), 1000}; };
    if (options.video) {
        const qint64 pictureBytes = qint64{options.video->width} * options.video->height * 3 / 2;
        const qint64 pictures = kVideoBytes / std::max<qint64>(1, pictureBytes);
        // At 1920x1080 a picture takes 3110400 bytes, so 21 fit in 64 MiB and the clamp lets 8
        // frames wait.
        options.videoQueueCapacity = static_cast<int>(
            std::clamp<qint64>(pictures - MovieWriter::kVideoPicturesBeyondQueue, 2, kVideoFrames));
        options.videoQueueSpan = span(kVideoSpan);
    }
    options.audioQueueCapacity = std::numeric_limits<int>::max();
    options.audioQueueSpan = span(kSoundSpan);
}

}  // namespace quillorbit
