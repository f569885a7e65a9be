#pragma once

#include <QtGlobal>

#include <chrono>

namespace quillorbit {

// The time of the steady clock, which a change of the wall clock never moves: the time base of
// the frames, sound and input events a recording takes from its devices.
inline qint64 steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace quillorbit
