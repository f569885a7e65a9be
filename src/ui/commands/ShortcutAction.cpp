/*
 * Answers every question about a shortcut action, such as its title, description, default keys and
 * command-bus name, from one constant table. Lookups by action index the table with the enum
 * value, while the lookup by title scans it and compares text. The list of actions is built from
 * the same rows, so its order is the table's order.
 */
#include "ui/commands/ShortcutAction.h"

#include <array>

namespace quillorbit {

namespace {

struct ActionRow {
    ShortcutAction action;
    const char* title;
    const char* detail;
    const char* key;  // UTF-8
    quint64 modifiers;
};

namespace M = ShortcutModifier;

// Row order must equal the declaration order of the enum, because the enum value is the index:
// undo has value 4 and reads the fifth row. A new action needs its row at the matching position
// and a larger array size.
const std::array<ActionRow, 13> kRows = {{
    {ShortcutAction::newRecording, "New Recording", "Open the source picker.", "n", M::command},
    {ShortcutAction::toggleRecording, "Toggle Recording",
     "Start recording or stop the active recording.", "r", M::command},
    {ShortcutAction::stopRecording, "Stop Recording", "Stop and finalize the active recording.",
     ".", M::command},
    {ShortcutAction::exportVideo, "Export", "Open export options from the editor.", "e",
     M::shift | M::command},
    {ShortcutAction::undo, "Undo", "Undo the latest editor change.", "z", M::command},
    {ShortcutAction::redo, "Redo", "Redo the latest editor change.", "z", M::shift | M::command},
    {ShortcutAction::playPause, "Play/Pause",
     "Play or pause the editor, and pause/resume while recording.", " ", 0},
    {ShortcutAction::fullPreview, "Full Preview", "Open the editor preview in a larger player.",
     "f", 0},
    {ShortcutAction::seekForward, "Seek Forward", "Move the editor playhead forward.", "\u2192",
     M::command},
    {ShortcutAction::seekBackward, "Seek Backward", "Move the editor playhead backward.", "\u2190",
     M::command},
    {ShortcutAction::deleteSelection, "Delete Selection",
     "Delete the selected zoom or timeline item.", "delete", 0},
    {ShortcutAction::commandMenu, "Command Menu", "Open the editor command menu.", "k", M::command},
    {ShortcutAction::showShortcuts, "Keyboard Shortcuts", "Open this shortcut guide.", "/",
     M::command},
}};

// The index is not checked, so `action` must be one of the declared enumerators.
const ActionRow& row(ShortcutAction action) {
    return kRows[static_cast<size_t>(action)];
}

}  // namespace

// Built on the first call; later calls return a reference to the same list, so callers may keep
// it.
const QList<ShortcutAction>& ShortcutActions::all() {
    static const QList<ShortcutAction> actions = [] {
        QList<ShortcutAction> list;
        for (const ActionRow& r : kRows) {
            list.append(r.action);
        }
        return list;
    }();
    return actions;
}

QString ShortcutActions::title(ShortcutAction action) {
    return QString::fromUtf8(row(action).title);
}

// The match is exact, case included: "Export" gives exportVideo, "export" gives nothing.
std::optional<ShortcutAction> ShortcutActions::fromTitle(const QString& title) {
    for (const ActionRow& r : kRows) {
        if (title == QString::fromUtf8(r.title)) {
            return r.action;
        }
    }
    return std::nullopt;
}

QString ShortcutActions::detail(ShortcutAction action) {
    return QString::fromUtf8(row(action).detail);
}

KeyboardShortcut ShortcutActions::defaultShortcut(ShortcutAction action) {
    return KeyboardShortcut{QString::fromUtf8(row(action).key), row(action).modifiers};
}

// Derived from the title, so renaming an action also changes the name it posts: exportVideo posts
// "Shortcut.Export".
QString ShortcutActions::notificationName(ShortcutAction action) {
    return QStringLiteral("Shortcut.") + title(action);
}

}  // namespace quillorbit
