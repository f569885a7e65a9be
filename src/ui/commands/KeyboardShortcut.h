#pragma once

#include <qnamespace.h>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

class QKeyEvent;

namespace quillorbit {

// The four modifier bits a shortcut keeps, in their stored values. Ctrl is "command", Alt
// "option" and Super "control".
namespace ShortcutModifier {
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 mask = 0x1E0000;
}  // namespace ShortcutModifier

// A key combination: a key name and modifier bits (masked to the four above).
//
// Key names: "delete" (Backspace), "forwardDelete" (Delete), " " (Space), the arrows "←", "→",
// "↓", "↑", else the lower-cased character of the key (the keypad flag is ignored).
struct KeyboardShortcut {
    QString key;
    quint64 modifiers = 0;

    bool operator==(const KeyboardShortcut&) const = default;

    // The combination as shown to people: "Ctrl+Shift+E", "Ctrl+→", "Space", "Backspace".
    QString displayString() const;

    // The key name of a Qt key code, or absent when the key has none (function keys,
    // modifiers alone, Escape, ...).
    static std::optional<QString> normalizedKey(int qtKey);
    static quint64 modifiersFrom(Qt::KeyboardModifiers modifiers);
    // The combination a key press represents, or absent when its key has no name.
    static std::optional<KeyboardShortcut> from(const QKeyEvent& event);

    // {"key": ..., "modifiersRawValue": ...}; reading requires both, a text and a whole
    // number from 0 on, and clears the modifier bits outside the mask. Absent on any fault.
    static std::optional<KeyboardShortcut> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

}  // namespace quillorbit
