#pragma once

#include "platform/base/Error.h"

namespace quillorbit {

// A failure of the display or camera backend (X server, V4L2, decoder). The library's own
// message passes through unchanged as the user message.
class CaptureBackendError : public Error {
  public:
    using Error::Error;
};

}  // namespace quillorbit
