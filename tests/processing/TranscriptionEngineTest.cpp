/*
 * Drives the transcription engine from request to caption list, mostly with a fake recogniser and
 * replaceable permission services. The engine hands its result over through a future: the
 * recogniser's handler may be called on a worker thread, but the outcome arrives only when the
 * main thread runs its event loop. Tests therefore start a transcription, send reports, run the
 * loop until the future finishes and only then read captions or the error name. Cutting words into
 * captions is tested separately as a plain function, and the last two tests use the real
 * recogniser on audio files.
 */
#include "processing/captions/TranscriptionEngine.h"

#include "platform/media/AudioFile.h"
#include "processing/captions/TranscriptionError.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

namespace quillorbit {
namespace {

using Case = TranscriptionError::Case;
using Captions = QList<CaptionSegment>;

// A recogniser whose reports the test sends, from a thread of its choice.
class FakeRecognizer : public SpeechRecognizer {
  public:
    // Stays empty when the engine gives up before asking, which the permission test relies on.
    QStringList requestedFiles;
    // Unset until recognize() runs, and replaced by each later request.
    ResultHandler handler;

    // Only stores the request and reports nothing, so the outcome stays pending until the test
    // sends one.
    void recognize(const QString& filePath, ResultHandler h) override {
        requestedFiles << filePath;
        handler = std::move(h);
    }

    // Sends reports from a worker thread, as a real recogniser does.
    void reportFromWorker(
        const std::vector<std::pair<std::optional<SpeechRecognitionResult>, std::exception_ptr>>&
            reports) {
        // The lambda borrows the reports and this object by reference, which holds because the
        // thread is joined before the function returns.
        std::thread worker([&] {
            for (const auto& [result, error] : reports) {
                handler(result, error);
            }
        });
        // After the join every report has been handed over, so a caller can check the future
        // straight away, before any event has been processed.
        worker.join();
    }
};

// The word list sits inside the best transcription. The full text is left unset, so captions can
// come only from the words.
SpeechRecognitionResult result(bool isFinal, QList<SpeechWordSegment> words) {
    SpeechRecognitionResult r;
    r.isFinal = isFinal;
    r.bestTranscription.segments = std::move(words);
    return r;
}

// The usual success: one word that starts at 0.5 s and lasts 0.4 s.
const SpeechRecognitionResult kFinal = result(true, {{QStringLiteral("hello"), 0.5, 0.4}});

// The first string is the case name that failureOf() gives back, the second the text for the user.
std::exception_ptr speechError() {
    return std::make_exception_ptr(
        Error(QStringLiteral("noSpeechDetected"), QStringLiteral("No speech detected")));
}

// Every check passes by default, so a test replaces only the service it is about. A null
// recogniser makes both lookups come back empty, as if no recogniser existed for any locale.
TranscriptionEngine::Services services(std::shared_ptr<FakeRecognizer> recognizer) {
    TranscriptionEngine::Services s;
    s.hasUsageDescription = [] { return true; };
    s.authorizationStatus = [] { return SpeechAuthorizationStatus::authorized; };
    s.requestAuthorization = [] { return SpeechAuthorizationStatus::authorized; };
    s.recognizerForLocale = [recognizer](const QLocale&) { return recognizer; };
    s.defaultRecognizer = [recognizer] { return recognizer; };
    return s;
}

// Runs the event loop until the future finishes (or the time passes).
void waitFor(const QFuture<Captions>& future, int milliseconds = 5000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!future.isFinished() && !deadline.hasExpired()) {
        // Reports are delivered as events on this thread, so blocking on the future instead would
        // keep them from ever arriving. Each round is limited to 20 ms so that the deadline is
        // looked at again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(future.isFinished());
}

// The case name of the error the future failed with, or "" when it succeeded.
QString failureOf(QFuture<Captions> future) {
    // Waiting on a failed future rethrows its stored exception here. This wait does not run the
    // event loop in the way waitFor() does, so the future should be finished before the call.
    try {
        future.waitForFinished();
        (void)future.results();
        return {};
    } catch (const Error& e) {
        return e.caseName();
    }
}

// The fake recogniser never opens the file, so it need not exist.
const QUrl kAudio = QUrl::fromLocalFile(QStringLiteral("/tmp/voice.m4a"));

TEST(TranscriptionEngineTest, CutsCaptionsFromWordSegments) {
    auto words = [](std::initializer_list<SpeechWordSegment> list) {
        SpeechTranscription t;
        t.segments = list;
        return t;
    };
    // Words start 0.2 s apart and last 0.15 s. The eighth ends at 1.4 + 0.15 = 1.55 and closes the
    // first caption. The ninth runs from 1.6 to 1.75 and is stretched to the shortest length of
    // 0.5 s, ending at 2.1.
    SpeechTranscription nine;
    for (int i = 0; i < 9; ++i) {
        nine.segments.append({QStringLiteral("w%1").arg(i), i * 0.2, 0.15});
    }
    // An expected caption without its id, for which only being set is checked.
    struct Cue {
        double start;
        double end;
        const char* text;
    };
    // Word times are start and duration. "a" and "b" span 1 to 3.5 + 1 = 4.5, which closes their
    // caption; "c" and "d" span only 1.5 s and are closed by the end of the list. Skipped blank
    // words must not stretch a caption: they would end at 9 and 10.5, yet the caption ends at 2.5.
    // A negative start is raised to 0 only after the end is worked out, so −1 + 2 gives 1.
    const struct {
        const char* name;
        SpeechTranscription transcription;
        std::vector<Cue> captions;
    } cases[] = {
        {"nine words in two seconds",
         nine,
         {{0, 1.55, "w0 w1 w2 w3 w4 w5 w6 w7"}, {1.6, 2.1, "w8"}}},
        {"words spanning 3.5 s close a caption",
         words({{"a", 1, 1}, {"b", 3.5, 1}, {"c", 5, 0.5}, {"d", 6, 0.5}}),
         {{1, 4.5, "a b"}, {5, 6.5, "c d"}}},
        {"a single long word stands alone",
         words({{"long", 2, 5}, {"next", 7.5, 0.6}}),
         {{2, 7, "long"}, {7.5, 8.1, "next"}}},
        {"a short caption lasts 0.5 s",
         words({{"hi", 1, 0.1}, {"there", 1.1, 0.1}}),
         {{1, 1.5, "hi there"}}},
        {"texts are trimmed and empty ones skipped, times and all",
         words({{" \n", 0, 9}, {" one ", 1, 0.5}, {"", 1.5, 9}, {"two\n", 2, 0.5}}),
         {{1, 2.5, "one two"}}},
        {"a negative start becomes 0", words({{"early", -1, 2}}), {{0, 1, "early"}}},
        {"segments with only empty texts give nothing", words({{" ", 0, 1}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Captions got = TranscriptionEngine::parseTranscriptionResult(c.transcription);
        // Stops here on a wrong count, since the loop below indexes the expected list by the
        // position in the result.
        ASSERT_EQ(got.size(), static_cast<qsizetype>(c.captions.size()));
        for (qsizetype i = 0; i < got.size(); ++i) {
            const Cue& want = c.captions[static_cast<std::size_t>(i)];
            EXPECT_NEAR(got[i].start, want.start, 1e-9) << i;
            EXPECT_NEAR(got[i].end, want.end, 1e-9) << i;
            EXPECT_EQ(got[i].text, QString::fromUtf8(want.text)) << i;
            EXPECT_FALSE(got[i].id.isNull());
        }
    }
}

TEST(TranscriptionEngineTest, WithoutWordTimingsTheWholeTextIsOneCaption) {
    SpeechTranscription t;
    // With no word segments the trimmed text becomes one caption with the fixed times 0 to 3 s.
    t.formattedString = QStringLiteral("  hello there \n");
    const Captions one = TranscriptionEngine::parseTranscriptionResult(t);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().start, 0);
    EXPECT_EQ(one.first().end, 3);
    EXPECT_EQ(one.first().text, QStringLiteral("hello there"));

    // Nothing is left after trimming, so there is no caption rather than an empty one.
    t.formattedString = QStringLiteral(" \n\t");
    EXPECT_TRUE(TranscriptionEngine::parseTranscriptionResult(t).isEmpty());

    // With segments present, only the segments count.
    t.formattedString = QStringLiteral("ignored");
    // The only segment is blank. The result must still be empty and not fall back to the full
    // text.
    t.segments = {{QStringLiteral("  "), 0, 1}};
    EXPECT_TRUE(TranscriptionEngine::parseTranscriptionResult(t).isEmpty());
}

TEST(TranscriptionEngineTest, DeliversEachOutcomeExactlyOnceOnTheMainThread) {
    // A partial result is not an outcome, so the future has to stay open after it.
    const SpeechRecognitionResult partial = result(false, {{QStringLiteral("he"), 0.5, 0.2}});
    // The first final result or error decides, and whatever follows is dropped. A report with
    // neither result nor error counts as nothing, so the final result after it still wins.
    const struct {
        const char* name;
        std::vector<std::pair<std::optional<SpeechRecognitionResult>, std::exception_ptr>> reports;
        const char* failure;  // "" for captions
    } cases[] = {
        {"partial, then error",
         {{partial, nullptr}, {std::nullopt, speechError()}},
         "noSpeechDetected"},
        {"final, then a late error",
         {{kFinal, nullptr}, {std::nullopt, speechError()}, {kFinal, nullptr}},
         ""},
        {"error, then a final result",
         {{std::nullopt, speechError()}, {kFinal, nullptr}},
         "noSpeechDetected"},
        {"empty reports are ignored", {{std::nullopt, nullptr}, {kFinal, nullptr}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recognizer = std::make_shared<FakeRecognizer>();
        TranscriptionEngine engine(services(recognizer));
        const QFuture<Captions> future = engine.transcribe(kAudio, QLocale::c());
        // The request reaches the recogniser before transcribe() returns, without the event loop
        // running. The reports below would have no handler to call otherwise.
        ASSERT_TRUE(recognizer->handler);
        EXPECT_EQ(recognizer->requestedFiles, QStringList{QStringLiteral("/tmp/voice.m4a")});

        recognizer->reportFromWorker(c.reports);
        // Nothing reaches the caller until the main thread runs the posted reports.
        EXPECT_FALSE(future.isFinished());
        waitFor(future);
        // The future is finished by now, but reports behind the deciding one may still be queued.
        // Running them before the checks shows that they change nothing.
        QCoreApplication::processEvents();  // the late reports, too

        EXPECT_EQ(failureOf(future), QLatin1String(c.failure));
        if (QLatin1String(c.failure).isEmpty()) {
            // This counts deliveries to the future, one list in all; the next check counts the
            // captions in that list.
            ASSERT_EQ(future.resultCount(), 1);
            ASSERT_EQ(future.result().size(), 1);
            EXPECT_EQ(future.result().first().text, QStringLiteral("hello"));
        }
    }
}

TEST(TranscriptionEngineTest, AnEngineGoneBeforeTheOutcomeFailsTheTranscription) {
    auto recognizer = std::make_shared<FakeRecognizer>();
    // Declared outside the block so that it outlives the engine.
    QFuture<Captions> future;
    {
        TranscriptionEngine engine(services(recognizer));
        future = engine.transcribe(kAudio, QLocale::c());
    }
    // The fake still holds the handler after the engine is destroyed, so calling it must not
    // depend on the engine. Even a good final result then ends in a failure, and the future does
    // not stay open for ever.
    recognizer->reportFromWorker({{kFinal, nullptr}});
    waitFor(future);
    EXPECT_EQ(failureOf(future), QStringLiteral("recognitionFailed"));
}

TEST(TranscriptionEngineTest, ChecksPermissionAndRequestBeforeRecognising) {
    using Status = SpeechAuthorizationStatus;
    // Where a refusal is expected without a question, the answer is set to authorized, so an
    // engine that asked anyway would go on and the case would fail. Only the undetermined status
    // leads to a request, and its answer then decides.
    const struct {
        const char* name;
        bool usageDescription;
        Status status;
        Status answer;  // of the request, asked only when not determined
        QUrl url;
        bool hasRecognizer;
        const char* failure;  // "" when the recogniser is asked
    } cases[] = {
        {"missing usage description", false, Status::authorized, Status::authorized, kAudio, true,
         "missingUsageDescription"},
        {"denied", true, Status::denied, Status::authorized, kAudio, true, "notAuthorized"},
        {"restricted", true, Status::restricted, Status::authorized, kAudio, true, "notAuthorized"},
        {"refused when asked", true, Status::notDetermined, Status::denied, kAudio, true,
         "notAuthorized"},
        {"granted when asked", true, Status::notDetermined, Status::authorized, kAudio, true, ""},
        {"not a local file", true, Status::authorized, Status::authorized,
         QUrl(QStringLiteral("https://example.com/a.m4a")), true, "requestCreationFailed"},
        {"no recogniser", true, Status::authorized, Status::authorized, kAudio, false,
         "recognitionFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recognizer = std::make_shared<FakeRecognizer>();
        // The fake exists even when the engine is not given it, so its list of requested files can
        // be checked in every case.
        TranscriptionEngine::Services s = services(c.hasRecognizer ? recognizer : nullptr);
        int requests = 0;
        s.hasUsageDescription = [&] { return c.usageDescription; };
        s.authorizationStatus = [&] { return c.status; };
        s.requestAuthorization = [&] {
            ++requests;
            return c.answer;
        };
        TranscriptionEngine engine(s);
        const QFuture<Captions> future = engine.transcribe(c.url, QLocale::c());
        // The permission request is made inside transcribe() itself, once at most, so it can be
        // counted right after the call.
        EXPECT_EQ(requests, c.status == Status::notDetermined ? 1 : 0);
        if (QLatin1String(c.failure).isEmpty()) {
            // In the case granted when asked, the status service still says undetermined. The
            // engine therefore has to remember the answer it was given.
            EXPECT_EQ(engine.authorizationStatus(), Status::authorized);
            ASSERT_EQ(recognizer->requestedFiles.size(), 1);
            recognizer->reportFromWorker({{kFinal, nullptr}});
            waitFor(future);
        }
        // For the failing cases no event loop has run, so those failures have to be in the future
        // as soon as transcribe() returns.
        ASSERT_TRUE(future.isFinished());
        EXPECT_EQ(failureOf(future), QLatin1String(c.failure));
        if (!QLatin1String(c.failure).isEmpty()) {
            EXPECT_TRUE(recognizer->requestedFiles.isEmpty());
        }
    }
}

TEST(TranscriptionEngineTest, FallsBackToTheDefaultRecognizerForAnUnservedLocale) {
    auto recognizer = std::make_shared<FakeRecognizer>();
    TranscriptionEngine::Services s = services(recognizer);
    QLocale asked;
    // The return type is spelled out because a bare nullptr would otherwise be deduced as its own
    // type and not as a shared pointer.
    s.recognizerForLocale = [&](const QLocale& locale) -> std::shared_ptr<SpeechRecognizer> {
        asked = locale;
        return nullptr;
    };
    TranscriptionEngine engine(s);
    const QFuture<Captions> future = engine.transcribe(kAudio, QLocale(QLocale::German));
    // The requested locale is tried first. The fake can then only have been reached through the
    // default recogniser that services() supplies.
    EXPECT_EQ(asked.language(), QLocale::German);
    ASSERT_EQ(recognizer->requestedFiles.size(), 1);
    recognizer->reportFromWorker({{kFinal, nullptr}});
    waitFor(future);
    EXPECT_EQ(failureOf(future), QString());
}

TEST(TranscriptionEngineTest, AuthorizationRequestPrintsWhyItIsRefused) {
    TranscriptionEngine::Services s = services(std::make_shared<FakeRecognizer>());
    bool asked = false;
    s.hasUsageDescription = [] { return false; };
    // Records whether the user would have been asked; without a usage description the engine has
    // to refuse before that point.
    s.requestAuthorization = [&] {
        asked = true;
        return SpeechAuthorizationStatus::authorized;
    };
    TranscriptionEngine engine(s);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(engine.requestAuthorizationIfNeeded());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Speech recognition is unavailable: missingUsageDescription\n");
    EXPECT_FALSE(asked);

    s.hasUsageDescription = [] { return true; };
    TranscriptionEngine allowed(s);
    EXPECT_TRUE(allowed.requestAuthorizationIfNeeded());
}

TEST(TranscriptionEngineTest, TranscribesGeneratedSpeech) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-w"), wav,
                  QStringLiteral("Hello world. This is a test of the speech recognition system. "
                                 "We record the screen and turn the recording into a video.")});
    // Needs espeak-ng on the path. The wait also returns false when the program cannot be started,
    // and the exit code is checked only after that.
    ASSERT_TRUE(espeak.waitForFinished(30000)) << "espeak-ng did not run";
    ASSERT_EQ(espeak.exitCode(), 0);
    const PcmBuffer audio = AudioFile::readAll(wav);
    // Frames divided by frames a second give the length in seconds, the upper bound for the
    // caption times below.
    const double length = double(audio.frameCount()) / audio.sampleRate;

    TranscriptionEngine engine;  // the real recogniser and information dictionary
    const QFuture<Captions> future = engine.transcribe(QUrl::fromLocalFile(wav), QLocale::system());
    waitFor(future, 120000);
    ASSERT_EQ(failureOf(future), QString());
    const Captions captions = future.result();
    ASSERT_GE(captions.size(), 1);
    double previousEnd = 0;
    for (const CaptionSegment& c : captions) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(c.text.trimmed().isEmpty());
        // Captions come in time order and do not overlap; the small slack is for floating-point
        // rounding.
        EXPECT_GE(c.start, previousEnd - 1e-9);
        EXPECT_GT(c.end, c.start);
        EXPECT_LE(c.end, length + 0.5);  // a short last caption may be stretched to 0.5 s
        EXPECT_LE(c.start, length);
        previousEnd = c.end;
    }
}

TEST(TranscriptionEngineTest, SilenceIsNoSpeechDetected) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("silence.wav"));
    PcmBuffer silence;
    silence.sampleRate = 16000;
    // Three seconds of a single channel: 3 × 16000 = 48000 samples of zero.
    silence.channels = {std::vector<float>(3 * 16000, 0.0f)};
    AudioFile::writeWav(wav, silence);

    TranscriptionEngine engine;  // the real recogniser and information dictionary
    QFuture<Captions> future = engine.transcribe(QUrl::fromLocalFile(wav), QLocale::system());
    waitFor(future, 120000);
    // The message is inspected as well as the throw, hence a try block. Reaching the line after
    // the wait means that silence produced a result, which counts as a failure.
    try {
        future.waitForFinished();
        ADD_FAILURE() << "no error, " << future.result().size() << " captions";
    } catch (const Error& e) {
        EXPECT_TRUE(
            e.userMessage().contains(QStringLiteral("No speech detected"), Qt::CaseInsensitive))
            << e.userMessage().toStdString();
    }

    // A file without audio fails with the media layer's error.
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not audio");
    notes.close();
    // The same engine is used again after a failed transcription, so one failure must not block
    // the next request.
    const QFuture<Captions> broken =
        engine.transcribe(QUrl::fromLocalFile(text), QLocale::system());
    waitFor(broken, 60000);
    // Any named error will do here; what matters is that the future fails and does not deliver
    // captions.
    EXPECT_NE(failureOf(broken), QString());
}

}  // namespace
}  // namespace quillorbit
