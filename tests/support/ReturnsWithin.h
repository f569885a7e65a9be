#pragma once

// Runs a call that must not block (for example one that meets a FIFO or an endless device) on
// a thread of its own and waits for it with a deadline, so a call that blocks fails the test
// instead of hanging the suite.

#include "support/WaitUntil.h"

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace quillorbit::testing {

// The process's resident memory in bytes (0 when unknown).
inline long long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Opens the FIFO at `path` for a moment from this side too, so a reader blocked in opening it
// goes on (and then reads its end): the `unblock` of a call that meets a FIFO.
inline void openFifoOtherEnd(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    }
}

// Whether `call` returned within `timeout`. When it did not, `unblock` is called (for example
// to open a FIFO's other end) and the call is given a few more seconds. A call that is still
// blocked then, or that makes the process grow by more than 512 MiB while it runs (as a read
// without end does), cannot be stopped: the test run ends at once with a message.
inline bool returnsWithin(const std::function<void()>& call, std::chrono::milliseconds timeout,
                          const std::function<void()>& unblock = {}) {
    constexpr long long kGrowthLimit = 512LL << 20;
    auto done = std::make_shared<std::atomic<bool>>(false);
    const long long start = residentBytes();
    std::thread worker([call, done] {
        call();
        done->store(true);
    });
    const auto endRun = [](const char* why) {
        std::fprintf(stderr, "A call that must not block %s; ending the test run.\n", why);
        std::fflush(stderr);
        std::abort();
    };
    const auto waitFor = [&](std::chrono::milliseconds limit) {
        bool grew = false;
        const bool ended = waitUntil(
            [&] {
                grew = residentBytes() - start > kGrowthLimit;
                return done->load() || grew;
            },
            limit);
        if (grew && !done->load()) {
            endRun("grows without end");
        }
        return ended;
    };
    if (waitFor(timeout)) {
        worker.join();
        return true;
    }
    if (unblock) {
        unblock();
    }
    if (!waitFor(std::chrono::seconds(5))) {
        endRun("is still blocked");
    }
    worker.join();
    return false;
}

}  // namespace quillorbit::testing
