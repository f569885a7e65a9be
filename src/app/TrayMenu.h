#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace quillorbit {

// The recording menu of the tray icon and of the main window, by recording state.
class TrayMenu {
  public:
    struct Entry {
        QString title;  // empty for a separator
        QString posts;  // the command-bus name the item posts; empty for Quit and separators
        bool quits = false;
    };
    struct State {
        QList<Entry> entries;
        QString symbol;      // the icon's symbol name
        QString accessible;  // the icon's description
    };

    // Idle: Start Recording, Keyboard Shortcuts..., a separator, Quit QuillOrbit. Recording:
    // Pause (Resume while paused) and Stop. `paused` counts only while recording.
    static State forStatus(bool recording, bool paused);
    // The flags of a "recordingStatusChanged" report: a key that is missing or not a Boolean
    // counts as false.
    static bool flag(const QVariantMap& info, const QString& key);
};

}  // namespace quillorbit
