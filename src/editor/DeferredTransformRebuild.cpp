/*
 * Runs the latest transform request after a quiet period, using a generation number taken at the
 * start of the computation to tell whether its result is still wanted.
 */
#include "editor/DeferredTransformRebuild.h"

#include "platform/base/FutureSupport.h"

namespace quillorbit {

DeferredTransformRebuild::DeferredTransformRebuild(QObject* parent) : QObject(parent) {
    wait_.setSingleShot(true);
    wait_.setInterval(kDebounceMilliseconds);
    connect(&wait_, &QTimer::timeout, this, &DeferredTransformRebuild::start);
}

void DeferredTransformRebuild::schedule(FrameTransformRequest request) {
    ++generation_;
    request_ = std::move(request);
    pending_ = true;
    wait_.start();
}

void DeferredTransformRebuild::cancel() {
    ++generation_;
    wait_.stop();
    pending_ = false;
}

void DeferredTransformRebuild::start() {
    const quint64 generation = generation_;
    runInBackground(
        this, [request = std::move(request_)] { return request.compute(); },
        [this, generation](const QList<FrameTransform>& transforms) {
            // A schedule() or cancel() since the start has raised the counter; returning before
            // pending_ is cleared keeps a newer waiting request marked as pending.
            if (generation != generation_) {
                return;
            }
            pending_ = false;
            emit finished(transforms);
        });
}

}  // namespace quillorbit
