#pragma once

#include "platform/speech/SpeechTranscription.h"

#include <QList>
#include <QString>

#include <memory>
#include <span>

namespace quillorbit {

// One pocketsphinx decoder over the US-English model, fed 16 kHz mono 16-bit samples in blocks
// of any size. The decoder's own speech detection cuts the stream into utterances at silence;
// the words of each finished utterance are collected with their absolute times, so memory and
// time grow linearly with the audio and no utterance holds more than one stretch of speech.
// Fillers and silence markers are dropped; alternate pronunciations ("the(2)") keep their word.
//
// Not thread-safe: one thread drives one decoder. Separate decoders may run on separate threads.
// Creating one loads the model (about a second); feeding blocks the calling thread for the
// recognition work.
class PocketSphinxDecoder {
  public:
    static constexpr int sampleRate = 16000;

    // The folder of the packaged US-English model.
    static QString defaultModelDirectory();
    // True when the acoustic model, the language model and the dictionary are all present.
    static bool modelFilesExist(const QString& modelDirectory = defaultModelDirectory());

    // Loads the model; throws Error "modelUnavailable" when files are missing and
    // "decoderCreationFailed" when pocketsphinx refuses them.
    [[nodiscard]] static PocketSphinxDecoder create(
        const QString& modelDirectory = defaultModelDirectory());

    PocketSphinxDecoder(PocketSphinxDecoder&&) noexcept;
    PocketSphinxDecoder& operator=(PocketSphinxDecoder&&) noexcept;
    PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
    PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;
    ~PocketSphinxDecoder();

    // Feeds samples; an utterance whose speech has ended is decoded and its words kept.
    // Throws Error "recognitionFailed" when the decoder fails.
    void feed(std::span<const qint16> samples);
    // Ends the current utterance and returns every word recognised so far, in time order.
    // The decoder is spent afterwards (further calls throw).
    QList<SpeechWordSegment> finish();

  private:
    struct State;
    explicit PocketSphinxDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace quillorbit
