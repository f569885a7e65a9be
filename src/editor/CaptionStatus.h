#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace quillorbit {

// The texts of the editor's caption status line. Pure; any thread.
class CaptionStatus {
  public:
    CaptionStatus() = delete;

    static QString generated() { return QStringLiteral("Captions generated."); }
    static QString noSpeech() { return QStringLiteral("No speech detected."); }
    static QString generationCancelled() { return QStringLiteral("Caption generation cancelled."); }
    static QString updated() { return QStringLiteral("Captions updated."); }
    static QString removed() { return QStringLiteral("Captions removed."); }
    static QString imported() { return QStringLiteral("Captions imported."); }
    static QString exported() { return QStringLiteral("Captions exported."); }
    static QString nothingToClean() { return QStringLiteral("No captions to clean."); }
    static QString noFillerWords() { return QStringLiteral("No filler words found."); }

    // "No speech detected." when the failure says so (any letter case), else
    // "Caption generation failed: " and its description.
    static QString generationFailed(const std::exception_ptr& error);
    // "Caption save failed: " and the failure's description.
    static QString saveFailed(const std::exception_ptr& error);
    // "Removed N filler word(s)." or, when pauses were cut, "Removed N filler word(s) and cut M
    // pause(s).".
    static QString fillerWordsRemoved(int words, std::optional<qsizetype> pauses);

    // The message of an error as shown to people.
    static QString describe(const std::exception_ptr& error);
};

}  // namespace quillorbit
