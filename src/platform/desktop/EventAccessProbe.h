#pragma once

namespace quillorbit {

// Whether this process can read the pointer and keyboard events of the whole desktop: an X
// display is reachable and offers XInput 2.2 (raw events on the root window). Opens and closes
// its own connection; blocks for one round trip to the X server. Any thread.
class EventAccessProbe {
  public:
    [[nodiscard]] static bool canMonitorInput();
};

}  // namespace quillorbit
