#include "platform/speech/SpeechRecognizer.h"

#include "platform/speech/PocketSphinxDecoder.h"
#include "platform/speech/PocketSphinxRecognizer.h"

namespace quillorbit {

SpeechAuthorizationStatus SpeechRecognizer::authorizationStatus() {
    return PocketSphinxDecoder::modelFilesExist() ? SpeechAuthorizationStatus::authorized
                                                  : SpeechAuthorizationStatus::denied;
}

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::create(const QLocale& locale) {
    // The installed model is made for US English; every other locale gets the default
    // recogniser, which is the same model.
    if (locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates) {
        return createDefault();
    }
    return nullptr;
}

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::createDefault() {
    if (!PocketSphinxDecoder::modelFilesExist()) {
        return nullptr;
    }
    return std::make_shared<PocketSphinxRecognizer>(PocketSphinxDecoder::defaultModelDirectory());
}

}  // namespace quillorbit
