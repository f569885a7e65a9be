#pragma once

#include "model/RecordingProject.h"
#include "model/RecordingRecovery.h"

#include <QString>
#include <QStringList>

namespace quillorbit {

// The texts of the recordings library and the recording controls, apart from their widgets.
class LibraryTexts {
  public:
    // "Audio", "Camera", "Captions", "Keys", "Cards" for what the project holds (presence of
    // the files alone; nothing is read), at most the first three; "Raw" when none applies.
    static QStringList featureBadges(const RecordingProject& project);
    // The project's length as minutes and two-digit seconds ("62:05"); 0 when not finite.
    static QString durationText(const RecordingProject& project);
    // The running recording's elapsed time: whole minutes (never folded into hours) and
    // two-digit seconds, "00:00", "01:05", "100:00". A value that is not finite or is
    // negative reads "00:00"; the minutes saturate at the largest 64-bit count.
    static QString elapsedTime(double seconds);
    // The speaker notes are shown only when something but white space was typed.
    static bool showsNotes(const QString& notes);
    static QString deleteQuestion(const QString& title);
    // The title of the card of a project document that cannot be read.
    static QString unreadableTitle();
    // "Recovered an interrupted recording." for one, "Recovered <n> interrupted recordings."
    // for more; then, once each, where notes too long for a project are kept and which
    // settings could not be read.
    static QString recoveredText(const QList<RecordingRecovery::Recovered>& recovered);
};

}  // namespace quillorbit
