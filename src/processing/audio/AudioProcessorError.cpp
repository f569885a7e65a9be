/*
 * Looks up the name of an error case in a table and passes it to Error as the exception's content.
 */
#include "processing/audio/AudioProcessorError.h"

#include "model/JsonReader.h"

namespace quillorbit {

namespace {

// A new case needs a row here, as nameOf searches nothing else.
constexpr EnumName<AudioProcessorError::Case> kAudioProcessorCases[] = {
    {AudioProcessorError::Case::inputNotFound, "inputNotFound"},
    {AudioProcessorError::Case::exportSessionUnavailable, "exportSessionUnavailable"},
};

}  // namespace

AudioProcessorError::AudioProcessorError(Case errorCase)
    : Error(nameOf(errorCase)), case_(errorCase) {}

QString AudioProcessorError::nameOf(Case errorCase) {
    return enumName<Case>(kAudioProcessorCases, errorCase);
}

}  // namespace quillorbit
