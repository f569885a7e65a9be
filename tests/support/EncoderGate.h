#pragma once

// Test helper: stalls a movie writer's encoder. Given to the writer (or the capture engine) as
// its encoder gate, it lets the encoding thread through while open and holds it while closed,
// without sleeping, so a test decides exactly what was encoded before a stall.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quillorbit::testing {

class EncoderGate {
  public:
    explicit EncoderGate(bool open) { state_->open = open; }

    // The function to pass as the encoder gate.
    std::function<void()> function() const {
        return [state = state_] { state->pass(); };
    }

    void open() {
        {
            const std::scoped_lock lock(state_->mutex);
            state_->open = true;
            state_->passesLeft = -1;
            state_->steps = 0;  // steps are for a closed gate: none outlasts an opening
        }
        state_->changed.notify_all();
    }

    // Holds the encoder the next time it comes to take a sample; only steps given from now on
    // let it take more.
    void close() {
        const std::scoped_lock lock(state_->mutex);
        state_->open = false;
        state_->steps = 0;  // steps given before do not let samples through this closing
    }

    // Lets the encoder take `samples` more samples (at least one), then holds it.
    void closeAfter(int samples) {
        const std::scoped_lock lock(state_->mutex);
        state_->passesLeft = samples;
    }

    // Lets the encoder held at the closed gate (or the next time it comes) take one more sample,
    // then holds it again.
    void step() {
        {
            const std::scoped_lock lock(state_->mutex);
            ++state_->steps;
        }
        state_->changed.notify_all();
    }

    // Whether the encoder waits at the closed gate now.
    bool holds() const {
        const std::scoped_lock lock(state_->mutex);
        return state_->held;
    }

    // True once the encoder waits at the closed gate; false when 30 s pass first.
    bool holdsEncoder() {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::seconds(30),
                                        [this] { return state_->held; });
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;     // guarded by mutex
        bool held = false;    // guarded by mutex
        int passesLeft = -1;  // before the gate closes, when positive; guarded by mutex
        int steps = 0;        // samples step() let through the closed gate; guarded by mutex
        void pass() {
            std::unique_lock lock(mutex);
            if (open && passesLeft > 0 && --passesLeft == 0) {
                open = false;  // for the next one
                return;
            }
            held = !open;
            changed.notify_all();
            // A bound, so that a test that fails before it opens the gate still ends.
            changed.wait_for(lock, std::chrono::minutes(2), [this] { return open || steps > 0; });
            if (!open && steps > 0) {
                --steps;
            }
            held = false;
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quillorbit::testing
