#pragma once

namespace quillorbit {

// The state of one kind of device access. Nothing on this desktop asks the user, so the probes
// answer with `authorized`, `denied` or `unknown`; `notDetermined` stands for a value not read
// yet.
enum class AccessStatus { notDetermined, restricted, denied, authorized, unknown };

// Readiness probes for the kinds of access a recording needs. Each answers by trying the
// resource itself, so asking again after the user changed something answers anew. Every call
// may block for round trips to a server: call them off the main thread. Thread-safe.
class AccessProbe {
  public:
    virtual ~AccessProbe() = default;
    // The X display answers and RandR lists at least one monitor.
    virtual bool screenRecording() = 0;
    // authorized when the sound server answers, else unknown.
    virtual AccessStatus microphone() = 0;
    // authorized when a camera node opens (or there is none), denied when the nodes refuse
    // this user.
    virtual AccessStatus camera() = 0;
    // The X server offers XInput 2.2 raw events.
    virtual bool inputMonitoring() = 0;
    // Reading the pointer and keys needs nothing beyond input monitoring here.
    virtual bool accessibility() = 0;
};

}  // namespace quillorbit
