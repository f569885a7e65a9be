/*
 * Builds the error from a permission, which supplies the message and is kept for the catcher to
 * query.
 */
#include "model/MissingPrivacyUsageDescriptionError.h"

namespace quillorbit {

MissingPrivacyUsageDescriptionError::MissingPrivacyUsageDescriptionError(
    PrivacyPermission permission)
    : Error(QStringLiteral("missingPrivacyUsageDescription"),
            PrivacyPermissions::missingUsageMessage(permission)),
      permission_(permission) {}

}  // namespace quillorbit
