/*
 * Maps a recording state to the menu entries, symbol and description shown for it, and reads
 * Boolean flags out of a status report. Both functions work from their arguments alone and keep
 * nothing between calls.
 */
#include "app/TrayMenu.h"

namespace quillorbit {

TrayMenu::State TrayMenu::forStatus(bool recording, bool paused) {
    if (!recording) {
        return {{{QStringLiteral("Start Recording"), QStringLiteral("startRecording")},
                 {QStringLiteral("Keyboard Shortcuts..."),
                  QStringLiteral("Shortcut.Keyboard Shortcuts")},
                 {},
                 {QStringLiteral("Quit QuillOrbit"), {}, true}},
                QStringLiteral("video.circle.fill"),
                QStringLiteral("QuillOrbit")};
    }
    // Shared by the paused and the running menu, which differ in their first entry's title but
    // post the same toggle name.
    const Entry stop{QStringLiteral("Stop"), QStringLiteral("menuStopRecording")};
    if (paused) {
        return {{{QStringLiteral("Resume"), QStringLiteral("menuToggleRecordingPause")}, stop},
                QStringLiteral("pause.circle.fill"),
                QStringLiteral("Recording paused")};
    }
    return {{{QStringLiteral("Pause"), QStringLiteral("menuToggleRecordingPause")}, stop},
            QStringLiteral("record.circle.fill"),
            QStringLiteral("Recording")};
}

bool TrayMenu::flag(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    // The type is checked first because toBool() converts: the number 1 or the text "yes" would
    // otherwise count as true.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

}  // namespace quillorbit
