/*
 * Gives each transcription failure its text name from one table, which both nameOf() and the
 * constructor use, so an error's name always agrees with its case.
 */
#include "processing/captions/TranscriptionError.h"

#include "model/JsonReader.h"

namespace quillorbit {

namespace {

// A new Case needs a row here, since nameOf() looks nowhere else.
constexpr EnumName<TranscriptionError::Case> kTranscriptionCases[] = {
    {TranscriptionError::Case::notAuthorized, "notAuthorized"},
    {TranscriptionError::Case::missingUsageDescription, "missingUsageDescription"},
    {TranscriptionError::Case::requestCreationFailed, "requestCreationFailed"},
    {TranscriptionError::Case::recognitionFailed, "recognitionFailed"},
};

}  // namespace

TranscriptionError::TranscriptionError(Case errorCase)
    : Error(nameOf(errorCase)), case_(errorCase) {}

QString TranscriptionError::nameOf(Case errorCase) {
    return enumName<Case>(kTranscriptionCases, errorCase);
}

}  // namespace quillorbit
