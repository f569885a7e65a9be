#include "processing/captions/TranscriptionError.h"

namespace quillorbit {

TranscriptionError::TranscriptionError(Case errorCase)
    : Error(nameOf(errorCase)), case_(errorCase) {}

QString TranscriptionError::nameOf(Case errorCase) {
    switch (errorCase) {
        case Case::notAuthorized:
            return QStringLiteral("notAuthorized");
        case Case::missingUsageDescription:
            return QStringLiteral("missingUsageDescription");
        case Case::requestCreationFailed:
            return QStringLiteral("requestCreationFailed");
        case Case::recognitionFailed:
            return QStringLiteral("recognitionFailed");
    }
    return QStringLiteral("recognitionFailed");
}

}  // namespace quillorbit
