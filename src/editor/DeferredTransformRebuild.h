#pragma once

#include "editor/FrameTransformRequest.h"

#include <QObject>
#include <QTimer>

namespace quillorbit {

// The debounced rebuild of the preview's zoom transforms: a request waits 80 ms, is then
// computed on the thread pool, and its result is delivered on the owner's thread by
// `finished`. A newer request or `cancel()` drops a pending one, whether it is still waiting
// or already computing (the computation runs to its end; only its result is dropped), so a
// burst of requests delivers one result, from the last request's inputs.
//
// Lives on the main thread; every call belongs to it.
class DeferredTransformRebuild : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDebounceMilliseconds = 80;

    explicit DeferredTransformRebuild(QObject* parent = nullptr);

    void schedule(FrameTransformRequest request);
    void cancel();
    // A request is waiting or computing.
    bool isPending() const { return pending_; }

  signals:
    void finished(const QList<FrameTransform>& transforms);

  private:
    void start();

    QTimer wait_;
    FrameTransformRequest request_;
    // Counts requests and cancellations; a result whose number is not the latest is dropped.
    quint64 generation_ = 0;
    bool pending_ = false;
};

}  // namespace quillorbit
