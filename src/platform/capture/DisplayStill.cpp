#include "platform/capture/DisplayStill.h"

#include "platform/capture/CaptureBackendError.h"
#include "platform/capture/ScreenStream.h"

#include <condition_variable>
#include <mutex>

namespace quillorbit {

QImage DisplayStill::grab(const QRect& area, const QByteArray& displayName) {
    std::mutex mutex;
    std::condition_variable arrived;
    QImage still;  // guarded by mutex

    ScreenStreamConfig config;
    config.displayName = displayName;
    config.sourceArea = area;
    config.frameSize = area.size();
    config.framesPerSecond = 60;  // the first tick comes within 17 ms
    auto stream = ScreenStream::start(config, [&](const ScreenFrame& frame) {
        std::lock_guard lock(mutex);
        if (still.isNull()) {
            still = frame.image.copy();
            arrived.notify_all();
        }
    });
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, std::chrono::seconds(2), [&] { return !still.isNull(); });
    lock.unlock();
    stream->stop();
    if (still.isNull()) {
        throw CaptureBackendError(
            QStringLiteral("streamFailed"),
            stream->failure().value_or(QStringLiteral("The display could not be read.")));
    }
    return still;
}

}  // namespace quillorbit
