#pragma once

#include "model/CaptionSegment.h"
#include "model/EditAction.h"

#include <QList>
#include <QString>

namespace quillorbit {

// Removes spoken filler words ("um", "you know", ...) from caption text and tidies the
// punctuation they leave behind. Stateless; any thread.
class FillerWordCleaner {
  public:
    FillerWordCleaner() = delete;

    struct Result {
        QString text;
        int removedCount = 0;

        bool operator==(const Result&) const = default;
    };

    // For each filler phrase in turn ("you know", "i mean", "sort of", "kind of", "um", "uh",
    // "er", "ah"; letter case ignored): every occurrence that stands at the start or after a
    // separator (white space or , . ; : ! ?) and before the end or a separator is removed with
    // the run of separators after it, and counted. A filler repeated right away is removed only
    // every other time in one pass. The text is then normalised.
    static Result cleanedCaptionText(const QString& text);

    // White space runs become one space, white space before a mark goes, a run of marks keeps
    // its first, the ends are trimmed and leading marks dropped.
    static QString normalizeCaptionText(QString text);

    // The cut that replaces a caption the cleaning emptied: "Cut filler pause" from its start
    // (at least 0) to its end (at least 0.2 s after the start, at most `duration`).
    static EditAction pauseCut(const CaptionSegment& caption, double duration);
    // Adds each cut that has a length, first removing every cut whose both ends lie within
    // 0.05 s of its own; then sorts the actions by start.
    static void mergePauseCuts(QList<EditAction>& actions, const QList<EditAction>& cuts);
};

}  // namespace quillorbit
