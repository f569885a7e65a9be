/*
 * Recognises the speech of a local file and cuts the transcript into captions. transcribe() checks
 * permission, picks a recogniser and hands it a callback; each report is queued to the main
 * thread, where receive() settles the Delivery shared by the callback and the future. The first
 * error or final result decides the outcome, and later reports are dropped. Failures found before
 * recognition starts travel through the same future instead of being thrown.
 */
#include "processing/captions/TranscriptionEngine.h"

#include "model/PrivacyPermissions.h"
#include "platform/base/Console.h"
#include "processing/captions/CaptionFileWriter.h"
#include "processing/captions/TranscriptionError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QStringList>

#include <cmath>
#include <optional>

namespace quillorbit {

namespace {

using Captions = QList<CaptionSegment>;

// The shared state of one transcription. `delivered` makes the outcome happen once.
struct Delivery {
    QPromise<Captions> promise;                    // main thread only
    bool delivered = false;                        // main thread only
    std::shared_ptr<SpeechRecognizer> recognizer;  // kept alive until the outcome; main thread only

    void succeed(Captions captions) {
        promise.addResult(std::move(captions));
        finish();
    }
    void fail(std::exception_ptr error) {
        promise.setException(std::move(error));
        finish();
    }
    void finish() {
        // Set before the promise finishes, because finishing can run continuations at once, and a
        // report handled from inside one must already count as late.
        delivered = true;
        promise.finish();
        recognizer.reset();
    }
};

// One report of the recogniser, on the main thread.
void receive(Delivery& delivery, const QPointer<TranscriptionEngine>& engine,
             const std::optional<SpeechRecognitionResult>& result,
             const std::exception_ptr& error) {
    if (delivery.delivered) {
        return;
    }
    // Tested before the error and the result, so a destroyed engine gives recognitionFailed even
    // when a final transcription has just arrived. The destruction is noticed only when a report
    // comes in.
    if (engine.isNull()) {
        delivery.fail(std::make_exception_ptr(
            TranscriptionError(TranscriptionError::Case::recognitionFailed)));
    } else if (error) {
        delivery.fail(error);
    } else if (result && result->isFinal) {
        // A result that is not final matches no branch and leaves the future pending.
        delivery.succeed(TranscriptionEngine::parseTranscriptionResult(result->bestTranscription));
    }
}

// A caption being filled with words.
struct OpenCaption {
    QStringList words;
    double start = 0;
    double end = 0;

    CaptionSegment close() const {
        CaptionSegment caption;
        caption.id = QUuid::createUuid();
        caption.start = start >= 0 ? start : 0;
        // The half-second minimum is measured from the unclamped start: words from 2.0 to 2.2 s
        // give a caption from 2.0 to 2.5 s. A NaN end fails the comparison and also gives start +
        // 0.5.
        caption.end = end >= start + 0.5 ? end : start + 0.5;
        caption.text = words.join(QLatin1Char(' '));
        return caption;
    }
};

}  // namespace

TranscriptionEngine::Services TranscriptionEngine::systemServices() {
    Services services;
    services.hasUsageDescription = [] {
        return PrivacyPermissions::hasUsageDescription(PrivacyPermission::speechRecognition);
    };
    services.authorizationStatus = [] { return SpeechRecognizer::authorizationStatus(); };
    services.requestAuthorization = [] { return SpeechRecognizer::authorizationStatus(); };
    services.recognizerForLocale = [](const QLocale& locale) {
        return SpeechRecognizer::create(locale);
    };
    services.defaultRecognizer = [] { return SpeechRecognizer::createDefault(); };
    return services;
}

TranscriptionEngine::TranscriptionEngine(QObject* parent)
    : TranscriptionEngine(systemServices(), parent) {}

// services_ is declared before authorizationStatus_, so it is already filled when its function is
// called in the initialiser list. Keep that member order: the parameter has been moved from by
// then.
TranscriptionEngine::TranscriptionEngine(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      authorizationStatus_(services_.authorizationStatus()) {
    recognizer_ = services_.defaultRecognizer();
}

// Running transcriptions are not cancelled here. Each callback holds its own Delivery, and its
// QPointer to this engine turns null.
TranscriptionEngine::~TranscriptionEngine() = default;

// The usage description is checked before any status is read, so when it is missing
// authorizationStatus_ keeps its earlier value. Only notDetermined goes on to the request; denied
// and restricted fail at once.
void TranscriptionEngine::ensureAuthorized() {
    if (!services_.hasUsageDescription()) {
        throw TranscriptionError(TranscriptionError::Case::missingUsageDescription);
    }
    authorizationStatus_ = services_.authorizationStatus();
    switch (authorizationStatus_) {
        case SpeechAuthorizationStatus::authorized:
            return;
        case SpeechAuthorizationStatus::denied:
        case SpeechAuthorizationStatus::restricted:
            throw TranscriptionError(TranscriptionError::Case::notAuthorized);
        case SpeechAuthorizationStatus::notDetermined:
            break;
    }
    authorizationStatus_ = services_.requestAuthorization();
    if (authorizationStatus_ != SpeechAuthorizationStatus::authorized) {
        throw TranscriptionError(TranscriptionError::Case::notAuthorized);
    }
}

bool TranscriptionEngine::requestAuthorizationIfNeeded() {
    try {
        ensureAuthorized();
        return true;
    } catch (const Error& error) {
        printLine(QStringLiteral("Speech recognition is unavailable: ") + error.caseName());
        return false;
    }
}

QFuture<QList<CaptionSegment>> TranscriptionEngine::transcribe(const QUrl& audioURL,
                                                               const QLocale& locale) {
    auto delivery = std::make_shared<Delivery>();
    delivery->promise.start();
    QFuture<Captions> future = delivery->promise.future();
    try {
        ensureAuthorized();
        std::shared_ptr<SpeechRecognizer> recognizer = services_.recognizerForLocale(locale);
        // A locale without a recogniser of its own falls back to the default one, which may then
        // be for another language.
        if (!recognizer) {
            recognizer = services_.defaultRecognizer();
        }
        // Replacing the member does not end an earlier transcription, whose Delivery holds its own
        // reference. It is also replaced when the URL is refused below.
        recognizer_ = recognizer;
        if (!audioURL.isLocalFile()) {
            throw TranscriptionError(TranscriptionError::Case::requestCreationFailed);
        }
        if (!recognizer) {
            throw TranscriptionError(TranscriptionError::Case::recognitionFailed);
        }
        delivery->recognizer = recognizer;
    } catch (...) {
        // Whatever the block above throws ends up in the future, so the caller gets one that is
        // already finished and needs no second error path.
        delivery->fail(std::current_exception());
        return future;
    }

    // The worker thread only carries this pointer along; receive() tests it on the main thread,
    // where the engine lives.
    QPointer<TranscriptionEngine> engine(this);
    // The recogniser reports on its worker thread; every report is posted to the main thread.
    delivery->recognizer->recognize(
        audioURL.toLocalFile(), [delivery, engine](std::optional<SpeechRecognitionResult> result,
                                                   std::exception_ptr error) {
            // The call is posted to the application object, not to the engine. With the engine as
            // context, Qt would drop the call once the engine is destroyed, and the future would
            // never be settled.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [delivery, engine, result = std::move(result), error = std::move(error)] {
                    receive(*delivery, engine, result, error);
                },
                Qt::QueuedConnection);
        });
    return future;
}

QList<CaptionSegment> TranscriptionEngine::parseTranscriptionResult(
    const SpeechTranscription& transcription) {
    Captions captions;
    if (transcription.segments.isEmpty()) {
        const QString text = transcription.formattedString.trimmed();
        if (!text.isEmpty()) {
            OpenCaption whole{{text}, 0, 3};
            captions.append(whole.close());
        }
        return captions;
    }
    OpenCaption open;
    for (const SpeechWordSegment& segment : transcription.segments) {
        // Blank segments are skipped before the times are touched, so they neither start nor
        // lengthen a caption.
        const QString word = segment.text.trimmed();
        if (word.isEmpty()) {
            continue;
        }
        if (open.words.isEmpty()) {
            open.start = segment.timestamp;
        }
        open.words.append(word);
        open.end = segment.timestamp + segment.duration;
        // Tested after the word is added, so the word that reaches a limit stays in the caption.
        // Back-to-back words of 0.5 s close it at the seventh word (3.5 s), before the count of 8
        // applies. Pauses count too: words at 0 to 0.4 s and 5 to 5.4 s share one caption of 5.4
        // s.
        if (open.words.size() == 8 || open.end - open.start >= 3.5) {
            captions.append(open.close());
            open = {};
        }
    }
    // The last words usually reach neither limit and would be lost without this.
    if (!open.words.isEmpty()) {
        captions.append(open.close());
    }
    return captions;
}

void TranscriptionEngine::writeSRT(const QList<CaptionSegment>& segments, const QString& path) {
    CaptionFileWriter::writeSRT(segments, path);
}

void TranscriptionEngine::writeVTT(const QList<CaptionSegment>& segments, const QString& path) {
    CaptionFileWriter::writeVTT(segments, path);
}

}  // namespace quillorbit
