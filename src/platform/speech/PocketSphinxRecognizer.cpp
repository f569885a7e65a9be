/*
 * Transcribes an audio file by reading it in one-second blocks, converting the samples to 16 bits
 * and feeding them to a decoder made for that call. recognize() runs the same work on the
 * background pool and passes either the result or the caught exception to the handler.
 */
#include "platform/speech/PocketSphinxRecognizer.h"

#include "platform/base/BackgroundPool.h"
#include "platform/base/Error.h"
#include "platform/media/AudioFile.h"
#include "platform/media/PcmBuffer.h"
#include "platform/speech/PocketSphinxDecoder.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillorbit {

namespace {

// Audio read per step: one second.
constexpr qint64 kReadFrames = PocketSphinxDecoder::sampleRate;

// Full scale maps to 32767 either way, so -1.0 gives -32767. Infinities are clamped like other
// loud samples, but NaN passes through the clamp and becomes 0 here.
qint16 toPcm16(float sample) {
    const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
    return static_cast<qint16>(std::lrint(std::isfinite(scaled) ? scaled : 0.0f));
}

}  // namespace

PocketSphinxRecognizer::PocketSphinxRecognizer(QString modelDirectory)
    : modelDirectory_(std::move(modelDirectory)) {}

SpeechTranscription PocketSphinxRecognizer::transcribeFile(const QString& filePath,
                                                           const QString& modelDirectory) {
    // The file first: a file without audio fails before the model is loaded.
    const std::unique_ptr<AudioFile> audio =
        AudioFile::open(filePath, PocketSphinxDecoder::sampleRate, 1);
    PocketSphinxDecoder decoder = PocketSphinxDecoder::create(modelDirectory);
    PcmBuffer block;
    std::vector<qint16> samples;
    while (audio->read(block, kReadFrames) > 0) {
        const std::vector<float>& mono = block.channels.front();
        // A block can be shorter than the one before, so the size is set each time and no old
        // samples are fed again.
        samples.resize(mono.size());
        std::transform(mono.cbegin(), mono.cend(), samples.begin(), toPcm16);
        decoder.feed(samples);
    }
    SpeechTranscription transcription;
    transcription.segments = decoder.finish();
    if (transcription.segments.isEmpty()) {
        throw Error(QStringLiteral("noSpeechDetected"), QStringLiteral("No speech detected"));
    }
    QStringList words;
    for (const SpeechWordSegment& word : transcription.segments) {
        words << word.text;
    }
    transcription.formattedString = words.join(QLatin1Char(' '));
    return transcription;
}

void PocketSphinxRecognizer::recognize(const QString& filePath, ResultHandler handler) {
    // The task holds copies of the paths and not the recogniser itself, which may be gone before
    // the task runs.
    backgroundPool().start(
        [filePath, modelDirectory = modelDirectory_, handler = std::move(handler)] {
            std::optional<SpeechRecognitionResult> result;
            std::exception_ptr error;
            try {
                result = SpeechRecognitionResult{transcribeFile(filePath, modelDirectory), true};
            } catch (...) {
                error = std::current_exception();
            }
            // The handler is called outside the try block, so an exception it throws is not
            // reported to it as a second outcome.
            handler(std::move(result), std::move(error));
        });
}

}  // namespace quillorbit
