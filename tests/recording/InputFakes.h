#pragma once

// Stand-ins for the input backends: a source whose events the test emits on its own thread,
// a pointer whose position the test sets, and a clock the test moves.
#include "platform/capture/InputEventSource.h"
#include "platform/capture/PointerLocator.h"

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

// Where the fake pointer is; read by the tracker's threads, set by the test.
class FakePointer {
  public:
    void set(std::optional<QPointF> at) {
        const std::scoped_lock lock(mutex_);
        at_ = at;
    }
    std::optional<QPointF> get() const {
        const std::scoped_lock lock(mutex_);
        return at_;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<QPointF> at_;  // guarded by mutex_
};

class FakePointerLocator : public PointerLocator {
  public:
    explicit FakePointerLocator(std::shared_ptr<FakePointer> pointer)
        : pointer_(std::move(pointer)) {}
    std::optional<QPointF> position() override { return pointer_->get(); }

  private:
    std::shared_ptr<FakePointer> pointer_;
};

// The services' clock reads `now` (set by the test thread only).
struct FakeClock {
    std::shared_ptr<double> now = std::make_shared<double>(0.0);
    std::function<double()> function() const {
        return [now = now] { return *now; };
    }
    void set(double seconds) const { *now = seconds; }
};

}  // namespace quillorbit::testing
