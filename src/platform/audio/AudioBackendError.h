#pragma once

#include "platform/base/Error.h"

namespace quillorbit {

// A failure of the sound server backend. PulseAudio's own message passes through unchanged.
class AudioBackendError : public Error {
  public:
    using Error::Error;
};

}  // namespace quillorbit
