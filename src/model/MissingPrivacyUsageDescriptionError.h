#pragma once

#include "model/PrivacyPermissions.h"
#include "platform/base/Error.h"

namespace quillorbit {

// The information dictionary lacks the usage description a kind of access needs; the message
// is PrivacyPermissions::missingUsageMessage of that permission.
class MissingPrivacyUsageDescriptionError : public Error {
  public:
    explicit MissingPrivacyUsageDescriptionError(PrivacyPermission permission);

    PrivacyPermission permission() const { return permission_; }

  private:
    PrivacyPermission permission_;
};

}  // namespace quillorbit
