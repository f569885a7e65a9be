#pragma once

// Stand-ins for the input backends: a source whose events the test emits on its own thread,
// a pointer whose position the test sets (and whose answers it can hold back), and a clock the
// test moves.
#include "platform/capture/InputEventSource.h"
#include "platform/capture/PointerLocator.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quillorbit::testing {

class FakeInputEventSource : public InputEventSource {
  public:
    void start(PointerHandler onPointer, KeyHandler onKey) override {
        onPointer_ = std::move(onPointer);
        onKey_ = std::move(onKey);
    }
    void stop() override {
        onPointer_ = {};
        onKey_ = {};
    }
    std::optional<QString> failure() const override { return failure_; }
    // Positional codes are taken to be the X key code minus 8.
    quint16 virtualKeyCode(quint32 nativeKeycode) const override {
        return static_cast<quint16>(nativeKeycode - 8);
    }

    void pointer(InputPointerEvent::Kind kind, QPointF at,
                 InputPointerEvent::Button button = InputPointerEvent::Button::left,
                 double scrollDelta = 0) {
        if (onPointer_) {
            onPointer_(InputPointerEvent{kind, button, at, scrollDelta});
        }
    }
    // `nativeKeycode` and `time` name the press as the window system does (0: unknown).
    void key(quint16 keyCode, const QString& text, quint32 modifiers = 0, quint32 nativeKeycode = 0,
             quint64 time = 0) {
        if (onKey_) {
            onKey_(InputKeyEvent{keyCode, text, modifiers, nativeKeycode, time});
        }
    }
    // Makes the source report that delivery ended on its own.
    void fail(const QString& why) { failure_ = why; }

  private:
    std::optional<QString> failure_;
    PointerHandler onPointer_;
    KeyHandler onKey_;
};

// Where the fake pointer is; read by the tracker's threads, set by the test. The test can hold
// the answers back, as a display that is slow to answer does: a read then waits until the test
// releases them. A read that waited for a release for `kPatience` answers anyway and counts as
// waited out, so code that waits for the display fails a test instead of hanging it.
class FakePointer {
  public:
    static constexpr std::chrono::seconds kPatience{10};

    void set(std::optional<QPointF> at) {
        const std::scoped_lock lock(mutex_);
        at_ = at;
    }
    std::optional<QPointF> get() {
        std::unique_lock lock(mutex_);
        if (held_) {
            const bool released = answer_.wait_for(lock, kPatience, [this] { return !held_; });
            waitedOut_ += !released;
            if (whenAnswered_) {
                whenAnswered_();
            }
        }
        ++answers_;
        return at_;
    }
    // Holds every read until release(); `whenAnswered` runs as each held read answers.
    void hold(std::function<void()> whenAnswered = {}) {
        const std::scoped_lock lock(mutex_);
        held_ = true;
        whenAnswered_ = std::move(whenAnswered);
    }
    void release() {
        {
            const std::scoped_lock lock(mutex_);
            held_ = false;
        }
        answer_.notify_all();
    }
    // Reads answered so far, and those that waited out their patience.
    int answers() const {
        const std::scoped_lock lock(mutex_);
        return answers_;
    }
    int waitedOut() const {
        const std::scoped_lock lock(mutex_);
        return waitedOut_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable answer_;
    std::optional<QPointF> at_;           // guarded by mutex_
    bool held_ = false;                   // guarded by mutex_
    std::function<void()> whenAnswered_;  // guarded by mutex_
    int answers_ = 0;                     // guarded by mutex_
    int waitedOut_ = 0;                   // guarded by mutex_
};

class FakePointerLocator : public PointerLocator {
  public:
    explicit FakePointerLocator(std::shared_ptr<FakePointer> pointer)
        : pointer_(std::move(pointer)) {}
    std::optional<QPointF> position() override { return pointer_->get(); }

  private:
    std::shared_ptr<FakePointer> pointer_;
};

// The services' clock reads `now`, which the test sets (and a fake of a slow display moves
// on from another thread).
struct FakeClock {
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(0.0);
    std::function<double()> function() const {
        return [now = now] { return now->load(); };
    }
    void set(double seconds) const { now->store(seconds); }
    void advance(double seconds) const { now->fetch_add(seconds); }
};

}  // namespace quillorbit::testing
