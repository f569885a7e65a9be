#pragma once

#include <QString>

namespace quillorbit {

// Times as text for read-outs and edit labels. Keeps no state; any thread.
class TimecodeFormatter {
  public:
    TimecodeFormatter() = delete;

    // Minutes and seconds, "%d:%02d", minutes not folded into hours (3725 s gives "62:05").
    // Fractions are dropped; a negative, NaN or infinite input gives "0:00"; a huge one
    // saturates at the largest whole number of seconds a signed 64-bit integer holds.
    static QString positional(double seconds);
};

}  // namespace quillorbit
