/*
 * Builds short status sentences from a count, a title or a flag, without reading any editor state.
 */
#include "ui/inspector/finish/InspectorActionTexts.h"

#include "ui/inspector/finish/SmartFinishTexts.h"

namespace quillorbit {

// Zero and negative counts both take the "not found" sentence, so counted() is only given 1 or
// more.
QString InspectorActionTexts::typingSpedUp(int segments) {
    if (segments < 1) {
        return QStringLiteral("No typing segments found.");
    }
    return QStringLiteral("Applied speed-up to ") +
           SmartFinishTexts::counted(segments, QStringLiteral("typing segment")) + QLatin1Char('.');
}

QString InspectorActionTexts::layoutAdded(const QString& title) {
    return QStringLiteral("Added ") + title + QStringLiteral(" layout.");
}

QString InspectorActionTexts::noWebcamRecording() {
    return QStringLiteral("No webcam recording in this project.");
}

// False is always worded as missing cursor data, so callers should pass it for that case.
QString InspectorActionTexts::zoomsDetected(bool regenerated) {
    return regenerated ? QStringLiteral("Regenerated click-driven zooms.")
                       : QStringLiteral("No cursor data to detect zooms.");
}

}  // namespace quillorbit
