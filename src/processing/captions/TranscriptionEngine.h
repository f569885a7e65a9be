#pragma once

#include "model/CaptionSegment.h"
#include "platform/speech/SpeechRecognizer.h"
#include "platform/speech/SpeechTranscription.h"

#include <QFuture>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace quillorbit {

// Turns the speech of an audio or movie file into timed captions, and owns the speech
// permission check. Every operation runs on the main thread. Recognition itself runs on a
// worker thread; each report of the recogniser is moved to the main thread before it touches
// the engine or the caller's future, and each transcription completes its future exactly once.
// The recogniser of a transcription stays alive until its outcome, so transcriptions may overlap.
class TranscriptionEngine : public QObject {
    Q_OBJECT

  public:
    // The platform under the engine; tests replace any of it.
    struct Services {
        // Whether the application declares its speech-recognition usage description.
        std::function<bool()> hasUsageDescription;
        // The current authorisation; never prompts.
        std::function<SpeechAuthorizationStatus()> authorizationStatus;
        // Asks for authorisation when it is not yet determined and returns the answer.
        std::function<SpeechAuthorizationStatus()> requestAuthorization;
        // The recogniser for a locale, or null when none serves it.
        std::function<std::shared_ptr<SpeechRecognizer>(const QLocale&)> recognizerForLocale;
        // The default recogniser, or null when there is none.
        std::function<std::shared_ptr<SpeechRecognizer>()> defaultRecognizer;
    };
    // The real platform: the bundle's usage description and the pocketsphinx recogniser.
    static Services systemServices();

    // Reads the current authorisation and creates the default recogniser; never prompts, never
    // fails.
    explicit TranscriptionEngine(QObject* parent = nullptr);
    explicit TranscriptionEngine(Services services, QObject* parent = nullptr);
    ~TranscriptionEngine() override;

    // The captions of the file, in the order of the speech. The future fails with a
    // TranscriptionError (missingUsageDescription, notAuthorized, requestCreationFailed for
    // a URL that is not a local file, recognitionFailed when there is no recogniser or the
    // engine is destroyed before the outcome) or with the recogniser's own error, whose message
    // is "No speech detected" for audio without recognised words. Main thread.
    QFuture<QList<CaptionSegment>> transcribe(const QUrl& audioURL, const QLocale& locale);

    // Runs the permission check: true when speech recognition may be used; otherwise prints
    // "Speech recognition is unavailable: " and the error's case name, and returns false.
    bool requestAuthorizationIfNeeded();

    // The last status seen (at creation and by every permission check).
    SpeechAuthorizationStatus authorizationStatus() const { return authorizationStatus_; }

    // Cuts a final transcription into captions: at most 8 words each, closed once its words
    // span 3.5 s, at least 0.5 s long. A transcription without word timings gives one caption
    // from 0 to 3 s with its trimmed text (none when that is empty).
    static QList<CaptionSegment> parseTranscriptionResult(const SpeechTranscription& transcription);

    // The SubRip and WebVTT files of a caption list (see CaptionFileWriter); throw Error when
    // the file cannot be written.
    static void writeSRT(const QList<CaptionSegment>& segments, const QString& path);
    static void writeVTT(const QList<CaptionSegment>& segments, const QString& path);

  private:
    // Throws TranscriptionError when recognition may not be used.
    void ensureAuthorized();

    Services services_;                              // main thread only
    std::shared_ptr<SpeechRecognizer> recognizer_;   // the latest recogniser; main thread only
    SpeechAuthorizationStatus authorizationStatus_;  // main thread only
};

}  // namespace quillorbit
