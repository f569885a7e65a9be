#include "platform/base/FutureSupport.h"

#include "platform/base/BackgroundPool.h"
#include "platform/base/Error.h"
#include "platform/base/ExceptionBoundary.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QPromise>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <vector>

using namespace quillorbit;

TEST(FutureSupport, AFailureKeepsItsOwnTypeAndTheResultArrivesOnTheContextsThread) {
    QObject context;
    QSemaphore release;
    QFuture<int> work = runInBackground([&] {
        release.acquire();
        return 7;
    });
    QThread* calledOn = nullptr;
    int result = 0;
    whenFinished(&context, work, [&](QFuture<int> done) {
        calledOn = QThread::currentThread();
        result = done.result();
    });
    release.release();
    ASSERT_TRUE(quillorbit::testing::spinUntil([&] { return calledOn != nullptr; }));
    EXPECT_EQ(calledOn, context.thread());
    EXPECT_EQ(result, 7);

    // Thrown on the pool, or by a start function before it returns a future.
    const QFuture<int> failed[] = {
        runInBackground(
            []() -> int { throw Error(QStringLiteral("diskFull"), QStringLiteral("x")); }),
        futureOf(
            []() -> QFuture<int> { throw Error(QStringLiteral("diskFull"), QStringLiteral("x")); }),
    };
    for (const QFuture<int>& f : failed) {
        const std::exception_ptr error = failureOf(f);
        ASSERT_TRUE(error);
        EXPECT_TRUE(hasErrorCase(error, QStringLiteral("diskFull")));
    }
    EXPECT_FALSE(failureOf(readyFuture(3)));
}

TEST(FutureSupport, NothingIsHandedToAContextDestroyedBeforeTheFutureFinishes) {
    auto context = std::make_unique<QObject>();
    QPromise<int> promise;
    promise.start();
    auto kept = std::make_shared<int>(0);
    bool called = false;
    whenFinished(context.get(), promise.future(), [&, kept](QFuture<int>) { called = true; });
    int ran = 0;
    runInBackground(
        context.get(), [] { return 1; }, [&](int) { ++ran; });
    context.reset();

    promise.addResult(5);
    promise.finish();
    ASSERT_TRUE(backgroundPool().waitForDone(30'000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(kept.use_count(), 1);  // the hand-off went with its context
}

// Qt's raster engine hands the parts of large fills to its global pool and waits for them: the
// application's background work runs on threads of its own, so a painting thread never waits
// behind a load.
TEST(FutureSupport, BackgroundWorkLeavesQtsGlobalPoolFree) {
    QThreadPool* global = QThreadPool::globalInstance();
    ASSERT_TRUE(global->waitForDone(30'000));
    const int threads = std::max(global->maxThreadCount(), 2);
    QSemaphore started;
    QSemaphore release;
    std::vector<QFuture<void>> work;
    for (int i = 0; i < threads; ++i) {
        work.push_back(runInBackground([&] {
            started.release();
            release.acquire();
        }));
    }
    ASSERT_TRUE(started.tryAcquire(std::min(threads, backgroundPool().maxThreadCount()), 30'000));
    EXPECT_EQ(global->activeThreadCount(), 0);
    // A fill's part still runs at once.
    QSemaphore ran;
    global->start([&] { ran.release(); });
    EXPECT_TRUE(ran.tryAcquire(1, 30'000));
    release.release(threads);
    for (QFuture<void>& f : work) {
        f.waitForFinished();
    }
}
