#include "platform/base/BackgroundPool.h"

#include <QCoreApplication>
#include <QPointer>

#include <mutex>

namespace quillorbit {

namespace {

std::mutex poolMutex;
QPointer<QThreadPool> pool;  // guarded by poolMutex

void endPool() {
    QThreadPool* ending = nullptr;
    {
        const std::lock_guard lock(poolMutex);
        ending = pool.data();
        pool = nullptr;
    }
    if (ending) {
        // Work still running may queue more on a new pool; this routine ends that one too.
        ending->waitForDone();
        delete ending;
    }
}

}  // namespace

QThreadPool& backgroundPool() {
    const std::lock_guard lock(poolMutex);
    if (pool.isNull()) {
        pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("background"));
        qAddPostRoutine(endPool);
    }
    return *pool;
}

}  // namespace quillorbit
