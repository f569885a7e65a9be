#pragma once

#include <QtGlobal>

namespace quillorbit {

// The timing of a constant-rate capture: which tick to grab next and when. Ticks keep their
// absolute times, start + k / fps, whatever the grabs cost. A tick whose time has already
// passed (the thread was descheduled, a grab was slow) is still grabbed, half a tick after the
// previous grab rather than right after it: a screen that changes meanwhile then gives each
// late tick a picture of its own, a little younger than its time, and the capture catches up
// by half a tick per frame. Once it trails its ticks by more than `maxLagNs` (at least two
// ticks) when a grab starts, it grabs the current tick instead and the ticks in between are
// skipped, so no picture is further than that from its time and from the sound.
//
// Pure arithmetic on the caller's clock readings (nanoseconds); not thread-safe.
class TickPacer {
  public:
    TickPacer(int framesPerSecond, qint64 startNs, qint64 maxLagNs);

    // The tick to grab next and its time on the media clock.
    qint64 tick() const { return tick_; }
    qint64 tickTime(qint64 tick) const;
    // One tick (1 / fps, in nanoseconds).
    qint64 durationNs() const { return durationNs_; }

    // When to grab tick(): its time, or half a tick after the previous grab when later.
    qint64 wakeTime() const;

    struct Grab {
        qint64 tick = 0;     // the tick grabbed (tick() from now on)
        qint64 skipped = 0;  // ticks passed over before it
        bool late = false;   // started a whole tick or more after the tick's time
    };
    // A grab starts at `nowNs`, for tick() or, when that tick is more than the allowed lag
    // behind, for the tick current at `nowNs`, skipping those in between.
    Grab grabbing(qint64 nowNs);
    // The frame of the grabbed tick was delivered: the next grab is for the tick after it.
    void delivered() { ++tick_; }

  private:
    int fps_;
    qint64 startNs_;
    qint64 durationNs_;
    qint64 maxLagNs_;
    qint64 tick_ = 0;
    qint64 previousGrabNs_;
};

}  // namespace quillorbit
