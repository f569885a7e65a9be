#pragma once

#include "ui/commands/KeyboardShortcut.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillorbit {

// The thirteen commands the keyboard reaches from anywhere in the application. The order is
// significant: it is the order key presses are tried in, defaults are installed in, the rows of
// the settings sheet and the order conflicts are looked up in.
enum class ShortcutAction {
    newRecording,
    toggleRecording,
    stopRecording,
    exportVideo,
    undo,
    redo,
    playPause,
    fullPreview,
    seekForward,
    seekBackward,
    deleteSelection,
    commandMenu,
    showShortcuts,
};

class ShortcutActions {
  public:
    static const QList<ShortcutAction>& all();
    // The stored name, which is also the title ("Export", "Play/Pause", ...).
    static QString title(ShortcutAction action);
    static std::optional<ShortcutAction> fromTitle(const QString& title);
    static QString detail(ShortcutAction action);
    static KeyboardShortcut defaultShortcut(ShortcutAction action);
    // "Shortcut." followed by the title: the command-bus name the action posts.
    static QString notificationName(ShortcutAction action);
};

}  // namespace quillorbit
