#pragma once

#include <QJsonValue>
#include <QString>
#include <QtGlobal>

namespace quillorbit {

// The modifier keys held during a key press, as a bit set in one 64-bit word. Stored in JSON
// as the plain number `rawValue` (9 is command and shift).
struct ModifierFlags {
    quint64 rawValue = 0;

    static const ModifierFlags command;  // 1
    static const ModifierFlags option;   // 2
    static const ModifierFlags control;  // 4
    static const ModifierFlags shift;    // 8
    // The four members together; every other bit belongs to no member.
    static constexpr quint64 kMemberMask = 0xF;

    // Bit positions of the four modifiers in an input event's flag word.
    static constexpr quint64 kEventCommand = quint64{1} << 20;
    static constexpr quint64 kEventOption = quint64{1} << 19;
    static constexpr quint64 kEventControl = quint64{1} << 18;
    static constexpr quint64 kEventShift = quint64{1} << 17;

    constexpr ModifierFlags() = default;
    constexpr explicit ModifierFlags(quint64 raw) : rawValue(raw) {}

    // The set held in an input event's flag word (bits kEvent*); every other bit is ignored.
    static ModifierFlags fromEventFlags(quint64 eventFlags);

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(ModifierFlags other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr ModifierFlags operator|(ModifierFlags other) const {
        return ModifierFlags(rawValue | other.rawValue);
    }
    constexpr ModifierFlags operator&(ModifierFlags other) const {
        return ModifierFlags(rawValue & other.rawValue);
    }
    constexpr bool operator==(const ModifierFlags&) const = default;

    // The symbols of the members held, in the order ⌘ ⌥ ⌃ ⇧; empty for no modifiers.
    QString symbolString() const;

    // Any integral JSON number from 0 to 2^64 - 1; throws JsonDecodeError otherwise.
    static ModifierFlags fromJson(const QJsonValue& v, const QString& path);
    QJsonValue toJson() const;
};

inline constexpr ModifierFlags ModifierFlags::command{1};
inline constexpr ModifierFlags ModifierFlags::option{2};
inline constexpr ModifierFlags ModifierFlags::control{4};
inline constexpr ModifierFlags ModifierFlags::shift{8};

}  // namespace quillorbit
