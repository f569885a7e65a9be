#pragma once

#include "ui/commands/KeyboardShortcut.h"
#include "ui/commands/ShortcutAction.h"

#include <QMap>
#include <QObject>

#include <optional>

class QKeyEvent;

namespace quillorbit {

class CommandBus;
class SettingsStore;
class ShortcutMonitor;

// The one holder of the keyboard-shortcut bindings. Created with the defaults of every action,
// then the stored table under "QuillOrbit.KeyboardShortcuts.v1" applied over them; nothing is
// written until the first change. While monitoring, every key press addressed to a window of
// the application is matched before any widget sees it; a match posts "Shortcut.<title>" on
// the command bus and consumes the press. Nothing matches while a text field has the keyboard
// focus or while the settings sheet records a shortcut. Main thread only.
class KeyboardShortcutManager : public QObject {
    Q_OBJECT

  public:
    static QString storageKey() { return QStringLiteral("QuillOrbit.KeyboardShortcuts.v1"); }

    // `settings` and `bus` must outlive the manager.
    KeyboardShortcutManager(SettingsStore& settings, CommandBus& bus, QObject* parent = nullptr);
    ~KeyboardShortcutManager() override;

    std::optional<KeyboardShortcut> shortcut(ShortcutAction action) const;
    // Unbinds every other action holding `shortcut`, binds it to `action`, saves.
    void setShortcut(const KeyboardShortcut& shortcut, ShortcutAction action);
    // The action's default, as setShortcut (so no two actions are left sharing it).
    void resetShortcut(ShortcutAction action);
    // Every default, saved.
    void resetAllShortcuts();

    bool isCapturingShortcut() const { return isCapturingShortcut_; }
    void setCapturingShortcut(bool capturing);

    // The first action, in declaration order, whose binding equals the press; absent while
    // capturing, while text input is active (`isTextInputActive`, or absent: the focused widget
    // of the application is looked at), or when nothing matches.
    std::optional<ShortcutAction> matchingAction(
        const QKeyEvent& event, std::optional<bool> isTextInputActive = std::nullopt) const;
    // Posts the matching action's notification; whether the press was consumed.
    bool handleKeyEvent(const QKeyEvent& event);

    // Installs the application event filter once; a second call changes nothing.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return monitor_ != nullptr; }

    // Whether the application's focused widget takes typed text.
    static bool isTextInputFocused();

  signals:
    void shortcutsChanged();
    void capturingShortcutChanged(bool capturing);
    // A key press was taken as a shortcut (it reaches no window), just before its command is
    // posted: the press's native key code and the window system's time of it, so a recording
    // under way can leave this application's own command out of its key events.
    void keyPressConsumed(quint32 nativeKeycode, quint64 time);

  private:
    void setupDefaultShortcuts();
    void loadPersistedShortcuts();
    void persistShortcuts();
    void removeShortcutConflicts(const KeyboardShortcut& shortcut, ShortcutAction keeping);

    SettingsStore& settings_;
    CommandBus& bus_;
    QMap<ShortcutAction, KeyboardShortcut> shortcuts_;
    bool isCapturingShortcut_ = false;
    ShortcutMonitor* monitor_ = nullptr;  // a child while monitoring
};

}  // namespace quillorbit
