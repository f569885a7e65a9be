#pragma once

// A speech recogniser that keeps the handler of its last recognition, and an authorised
// transcription engine over it, for the editor's caption generation in the window.

#include "platform/speech/SpeechRecognizer.h"
#include "processing/captions/TranscriptionEngine.h"

#include <memory>

namespace quillorbit::testing {

class FakeRecognizer : public SpeechRecognizer {
  public:
    ResultHandler handler;
    void recognize(const QString&, ResultHandler h) override { handler = std::move(h); }

    // The running recognition hears "hello" at 1 s, as its final result.
    void hearHello() {
        SpeechRecognitionResult result;
        result.isFinal = true;
        result.bestTranscription.segments = {{"hello", 1, 0.4}};
        handler(result, nullptr);
    }
};

inline std::unique_ptr<TranscriptionEngine> transcriptionEngineOver(
    std::shared_ptr<FakeRecognizer> recognizer) {
    TranscriptionEngine::Services t;
    t.hasUsageDescription = [] { return true; };
    t.authorizationStatus = [] { return SpeechAuthorizationStatus::authorized; };
    t.requestAuthorization = t.authorizationStatus;
    t.recognizerForLocale = [recognizer](const QLocale&) {
        return std::static_pointer_cast<SpeechRecognizer>(recognizer);
    };
    t.defaultRecognizer = [] { return std::shared_ptr<SpeechRecognizer>(); };
    return std::make_unique<TranscriptionEngine>(t);
}

}  // namespace quillorbit::testing
