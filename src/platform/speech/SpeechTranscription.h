#pragma once

#include <QList>
#include <QString>

namespace quillorbit {

// One recognised word with its place in the audio, in seconds from the start of the file.
struct SpeechWordSegment {
    QString text;
    double timestamp = 0;
    double duration = 0;

    bool operator==(const SpeechWordSegment&) const = default;
};

// The best reading of a piece of audio: the words with their times, and the whole text.
struct SpeechTranscription {
    QString formattedString;
    QList<SpeechWordSegment> segments;
};

// What a recogniser reports for one request. Only a final result is the complete transcription.
struct SpeechRecognitionResult {
    SpeechTranscription bestTranscription;
    bool isFinal = false;
};

}  // namespace quillorbit
