#pragma once

#include "platform/speech/SpeechRecognizer.h"

#include <QString>

namespace quillorbit {

// The pocketsphinx recogniser: decodes the file's first audio stream to 16 kHz mono in blocks
// and feeds a decoder of its own for each request, on the global thread pool.
class PocketSphinxRecognizer final : public SpeechRecognizer {
  public:
    explicit PocketSphinxRecognizer(QString modelDirectory);

    void recognize(const QString& filePath, ResultHandler handler) override;

    // The recognition itself, on the calling thread: the words of the file, or the error
    // "noSpeechDetected" ("No speech detected") when there are none. Throws the media layer's
    // error when the file cannot be decoded and the decoder's when the model cannot be used.
    static SpeechTranscription transcribeFile(const QString& filePath,
                                              const QString& modelDirectory);

  private:
    QString modelDirectory_;
};

}  // namespace quillorbit
