#pragma once

// Test helpers for asynchronous and real-time tests: wait for a condition with a deadline
// instead of sleeping a fixed time, so a busy machine only makes a test slower, never makes it
// fail.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <thread>

namespace quillorbit::testing {

// Checks `done` every few milliseconds; false when `timeout` passes first.
template <class F>
bool waitUntil(F done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The same for a thread whose event loop must keep running meanwhile (results queued to the
// main thread): spins the loop until `done` holds; false when `timeoutMs` passes first.
template <class F>
bool spinUntil(F done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace quillorbit::testing
