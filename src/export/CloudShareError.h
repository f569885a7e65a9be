#pragma once

#include "platform/base/Error.h"

namespace quillorbit {

// Failures of the cloud upload that carry their own message; every other failure of an upload
// is the file system's or the transport's error passed through.
class CloudShareError : public Error {
  public:
    enum class Case { missingEndpoint, uploadFailed, invalidResponse };

    explicit CloudShareError(Case c);
    Case errorCase() const { return case_; }

  private:
    Case case_;
};

}  // namespace quillorbit
