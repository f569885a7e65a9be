#include "processing/captions/TranscriptionError.h"

#include "model/JsonReader.h"

namespace quillorbit {

namespace {

constexpr EnumName<TranscriptionError::Case> kCaseNames[] = {
    {TranscriptionError::Case::notAuthorized, "notAuthorized"},
    {TranscriptionError::Case::missingUsageDescription, "missingUsageDescription"},
    {TranscriptionError::Case::requestCreationFailed, "requestCreationFailed"},
    {TranscriptionError::Case::recognitionFailed, "recognitionFailed"},
};

}  // namespace

TranscriptionError::TranscriptionError(Case errorCase)
    : Error(nameOf(errorCase)), case_(errorCase) {}

QString TranscriptionError::nameOf(Case errorCase) {
    return enumName<Case>(kCaseNames, errorCase);
}

}  // namespace quillorbit
