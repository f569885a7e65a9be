#pragma once

#include "platform/speech/SpeechTranscription.h"

#include <QLocale>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// Whether speech recognition may be used.
enum class SpeechAuthorizationStatus { notDetermined, denied, restricted, authorized };

// Speech recognition of a whole audio or movie file.
//
// The backend is pocketsphinx with the packaged US-English model; it serves every locale as the
// default recogniser. Recognition is allowed when that model is installed.
class SpeechRecognizer {
  public:
    // Receives what a recognition reports: a result, an error, or (for a partial report without
    // news) neither. Called on a worker thread, possibly several times for one request; the
    // receiver decides which call is the outcome.
    using ResultHandler = std::function<void(std::optional<SpeechRecognitionResult> result,
                                             std::exception_ptr error)>;

    virtual ~SpeechRecognizer() = default;

    // Starts recognising the file and returns at once; any thread. The work runs on a worker
    // thread with its own decoder, so several recognitions may run at the same time and the
    // recogniser may be released before they end. This backend reports exactly once: one final
    // result, or an error. Audio without any recognised word is the error "No speech detected".
    virtual void recognize(const QString& filePath, ResultHandler handler) = 0;

    // The current status: authorised when the model files exist, denied otherwise. Never asks
    // anybody and never blocks for long; any thread.
    static SpeechAuthorizationStatus authorizationStatus();
    // The recogniser made for `locale`, or null when no model is made for it (then callers use
    // the default recogniser).
    static std::shared_ptr<SpeechRecognizer> create(const QLocale& locale);
    // The default recogniser, or null when the model is not installed.
    static std::shared_ptr<SpeechRecognizer> createDefault();
};

}  // namespace quillorbit
