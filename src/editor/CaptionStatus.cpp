/*
 * Builds the status texts that depend on an error or a count; errors all pass through describe(),
 * which gets their wording from errorMessage().
 */
#include "editor/CaptionStatus.h"

#include "platform/base/ExceptionBoundary.h"

namespace quillorbit {

QString CaptionStatus::describe(const std::exception_ptr& error) {
    return errorMessage(error);
}

QString CaptionStatus::generationFailed(const std::exception_ptr& error) {
    const QString description = describe(error);
    // The case is recognised by its English wording, so an error that rewords or translates this
    // phrase would be shown as a failed generation.
    if (description.contains(QStringLiteral("No speech detected"), Qt::CaseInsensitive)) {
        return noSpeech();
    }
    return QStringLiteral("Caption generation failed: ") + description;
}

QString CaptionStatus::saveFailed(const std::exception_ptr& error) {
    return QStringLiteral("Caption save failed: ") + describe(error);
}

QString CaptionStatus::fillerWordsRemoved(int words, std::optional<qsizetype> pauses) {
    QString text = QStringLiteral("Removed %1 filler word%2").arg(words).arg(words == 1 ? "" : "s");
    // Absent and zero differ: one word with 0 pauses gives "Removed 1 filler word and cut 0
    // pauses."
    if (pauses) {
        text += QStringLiteral(" and cut %1 pause%2").arg(*pauses).arg(*pauses == 1 ? "" : "s");
    }
    return text + QLatin1Char('.');
}

}  // namespace quillorbit
