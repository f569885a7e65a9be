#include "processing/audio/AudioProcessorError.h"

namespace quillorbit {

AudioProcessorError::AudioProcessorError(Case errorCase)
    : Error(nameOf(errorCase)), case_(errorCase) {}

QString AudioProcessorError::nameOf(Case errorCase) {
    switch (errorCase) {
        case Case::inputNotFound:
            return QStringLiteral("inputNotFound");
        case Case::exportSessionUnavailable:
            return QStringLiteral("exportSessionUnavailable");
    }
    return {};
}

}  // namespace quillorbit
