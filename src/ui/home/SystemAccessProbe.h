#pragma once

#include "platform/desktop/AccessProbe.h"

namespace quillorbit {

// The readiness probes of this desktop: the X server and its RandR monitors, the sound server,
// the camera nodes and XInput 2.2.
class SystemAccessProbe : public AccessProbe {
  public:
    bool screenRecording() override;
    AccessStatus microphone() override;
    AccessStatus camera() override;
    bool inputMonitoring() override;
    bool accessibility() override;
};

}  // namespace quillorbit
