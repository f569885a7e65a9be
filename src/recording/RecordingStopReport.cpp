/*
 * Turns the problems noted while a recording stopped into text for the user, as separate lines or
 * one line, and words the sentences about where unsaved files are kept.
 */
#include "recording/RecordingStopReport.h"

#include <QDir>
#include <QFileInfo>

namespace quillorbit {

QString RecordingStopReport::text() const {
    return sentences.join(QLatin1Char('\n'));
}

QString RecordingStopReport::oneLine() const {
    QStringList closed;
    for (const QString& sentence : sentences) {
        // Folds line breaks and runs of spaces inside a sentence into single spaces, without which
        // the result could span several lines. What is then empty is skipped, so no lone full stop
        // appears.
        QString line = sentence.simplified();
        if (line.isEmpty()) {
            continue;
        }
        // "Disk full" and "Try again!" become "Disk full. Try again!".
        if (!line.endsWith(QLatin1Char('.')) && !line.endsWith(QLatin1Char('!')) &&
            !line.endsWith(QLatin1Char('?'))) {
            line += QLatin1Char('.');
        }
        closed.append(line);
    }
    return closed.join(QLatin1Char(' '));
}

QString RecordingStopReport::keptText(const QString& folder, bool mediaKept,
                                      const std::optional<QString>& notesPath) {
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
    if (mediaKept && notesPath) {
        const QFileInfo notes(*notesPath);
        // Both sides are cleaned first, so a trailing slash or a "." in one path does not hide
        // that the folder is the same.
        if (QDir::cleanPath(notes.absolutePath()) == QDir::cleanPath(folder)) {
            return QStringLiteral(
                       "The recording’s media are kept in “%1”, its speaker notes in "
                       "“%2” there.")
                .arg(shown, notes.fileName());
        }
        return QStringLiteral("The recording’s media are kept in “%1”, its speaker notes in “%2”.")
            .arg(shown, QDir::toNativeSeparators(QDir::cleanPath(*notesPath)));
    }
    if (mediaKept) {
        return QStringLiteral("The recording’s media are kept in “%1”.").arg(shown);
    }
    if (notesPath) {
        return QStringLiteral("The speaker notes are kept in “%1”.")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(*notesPath)));
    }
    return {};
}

QString RecordingStopReport::notSavedText(const QString& reason) {
    return QStringLiteral("Recording could not be saved: ") + reason;
}

}  // namespace quillorbit
