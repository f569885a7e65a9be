/*
 * Puts together the short texts shown for recordings, each computed from its arguments with no
 * state kept between calls. Most are direct choices or formats. The recovery text is longer: it
 * opens with a count and then gathers sentences, dropping any already said.
 */
#include "ui/home/LibraryTexts.h"

#include "model/RecordingStartSettings.h"
#include "model/TimecodeFormatter.h"
#include "platform/base/Numeric.h"

#include <QFileInfo>

#include <cmath>

namespace quillorbit {

QStringList LibraryTexts::featureBadges(const RecordingProject& project) {
    QStringList badges;
    // A microphone file alone earns the badge, and an unset system audio flag counts as off.
    if (project.systemAudioEnabled.value_or(false) || project.micAudioFileURL) {
        badges.append(QStringLiteral("Audio"));
    }
    if (project.webcamFileURL) {
        badges.append(QStringLiteral("Camera"));
    }
    if (project.captionsFileURL) {
        badges.append(QStringLiteral("Captions"));
    }
    if (project.keyEventsFileURL) {
        badges.append(QStringLiteral("Keys"));
    }
    // A list that is present but empty earns no badge.
    if (project.titleCardSegments && !project.titleCardSegments->isEmpty()) {
        badges.append(QStringLiteral("Cards"));
    }
    if (badges.isEmpty()) {
        return {QStringLiteral("Raw")};
    }
    // The order of the checks above is the priority: with audio, camera, captions and keys all
    // present, "Keys" is the one cut.
    return badges.mid(0, 3);
}

QString LibraryTexts::durationText(const RecordingProject& project) {
    const double seconds = project.duration.seconds();
    return TimecodeFormatter::positional(std::isfinite(seconds) ? seconds : 0);
}

QString LibraryTexts::elapsedTime(double seconds) {
    // The finite and positive test comes before the cast, so NaN and negatives become 0. Fractions
    // are dropped, not rounded: 65.9 gives 65 and reads "01:05".
    const qint64 whole =
        std::isfinite(seconds) && seconds > 0 ? saturatingCast<qint64>(std::trunc(seconds)) : 0;
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

bool LibraryTexts::showsNotes(const QString& notes) {
    return !notes.trimmed().isEmpty();
}

QString LibraryTexts::deleteQuestion(const QString& title) {
    return QStringLiteral("This removes ") + title +
           QStringLiteral(" and its local recording files.");
}

QString LibraryTexts::unreadableTitle() {
    return QStringLiteral("Recording can’t be opened");
}

QString LibraryTexts::recoveredText(const QList<RecordingRecovery::Recovered>& recovered) {
    QStringList said{
        recovered.size() == 1
            ? QStringLiteral("Recovered an interrupted recording.")
            : QStringLiteral("Recovered %1 interrupted recordings.").arg(recovered.size())};
    // Compares whole sentences, so several recordings with the same notice produce it once, while
    // notices that differ in file or reason all stay.
    const auto sayOnce = [&said](const QString& sentence) {
        if (!said.contains(sentence)) {
            said.append(sentence);
        }
    };
    for (const RecordingRecovery::Recovered& r : recovered) {
        if (!r.notesKeptIn.isEmpty()) {
            sayOnce(RecordingStartSettings::notesKeptText(r.notesKeptIn));
        }
        if (r.unreadableSettings) {
            QString reason = r.unreadableSettings->trimmed();
            // The reason is set inside a longer text, so it must end as a sentence: "bad value"
            // becomes "bad value." and "Bad value." stays as it is.
            if (!reason.endsWith(QLatin1Char('.'))) {
                reason += QLatin1Char('.');
            }
            // Only the file name is wanted, so any folder serves to build the path it is taken
            // from.
            const QString file =
                QFileInfo(RecordingStartSettings::filePath(QStringLiteral("."))).fileName();
            // Both values go into one arg call, which fills the places in a single pass; a "%2"
            // inside the reason is therefore left as text.
            sayOnce(QStringLiteral("The settings the recording started with could not be read: "
                                   "%1 Its area and speaker notes may be missing; “%2” is kept "
                                   "in the recording’s folder.")
                        .arg(reason, file));
        }
    }
    return said.join(QLatin1Char(' '));
}

}  // namespace quillorbit
