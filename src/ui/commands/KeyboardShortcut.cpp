/*
 * Converts key combinations between Qt's key events, the stored JSON form and the text shown to
 * people. from() joins normalizedKey() and modifiersFrom() into one value, and since saved
 * shortcuts use the same key names and bits, a press can be compared with a binding by plain
 * equality. A change to a key name or bit would stop saved shortcuts from matching.
 */
#include "ui/commands/KeyboardShortcut.h"

#include <QKeyEvent>
#include <QStringList>

#include <cmath>

namespace quillorbit {

// The modifiers come out in a fixed order, Ctrl, Alt, Super, Shift, whatever the order of their
// bits.
QString KeyboardShortcut::displayString() const {
    QStringList parts;
    if (modifiers & ShortcutModifier::command) {
        parts << QStringLiteral("Ctrl");
    }
    if (modifiers & ShortcutModifier::option) {
        parts << QStringLiteral("Alt");
    }
    if (modifiers & ShortcutModifier::control) {
        parts << QStringLiteral("Super");
    }
    if (modifiers & ShortcutModifier::shift) {
        parts << QStringLiteral("Shift");
    }
    if (key == QStringLiteral(" ")) {
        parts << QStringLiteral("Space");
    } else if (key == QStringLiteral("delete")) {
        parts << QStringLiteral("Backspace");
    } else if (key == QStringLiteral("forwardDelete")) {
        parts << QStringLiteral("Delete");
    } else {
        parts << key.toUpper();
    }
    return parts.join(QLatin1Char('+'));
}

// The arrows, Backspace and Delete have codes from 0x01000000 on, so they must be picked out
// before the range check below would reject them.
std::optional<QString> KeyboardShortcut::normalizedKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Space:
            return QStringLiteral(" ");
        case Qt::Key_Backspace:
            return QStringLiteral("delete");
        case Qt::Key_Delete:
            return QStringLiteral("forwardDelete");
        case Qt::Key_Left:
            return QStringLiteral("\u2190");
        case Qt::Key_Right:
            return QStringLiteral("\u2192");
        case Qt::Key_Down:
            return QStringLiteral("\u2193");
        case Qt::Key_Up:
            return QStringLiteral("\u2191");
        default:
            break;
    }
    // Keys that produce a character have their Unicode code point as key code; the rest
    // (Escape, Return, function keys, modifiers) start at 0x01000000.
    if (qtKey <= 0 || qtKey >= 0x01000000) {
        return std::nullopt;
    }
    const char32_t codePoint = static_cast<char32_t>(qtKey);
    // Qt::Key_E is 0x45 with or without Shift, so the name is "e" in both cases and Shift lives
    // only in the modifier bits.
    return QString::fromUcs4(&codePoint, 1).toLower();
}

// Flags other than these four, such as the keypad's, are left out, so they cannot spoil a
// comparison.
quint64 KeyboardShortcut::modifiersFrom(Qt::KeyboardModifiers modifiers) {
    quint64 bits = 0;
    if (modifiers & Qt::ShiftModifier) {
        bits |= ShortcutModifier::shift;
    }
    if (modifiers & Qt::ControlModifier) {
        bits |= ShortcutModifier::command;
    }
    if (modifiers & Qt::AltModifier) {
        bits |= ShortcutModifier::option;
    }
    if (modifiers & Qt::MetaModifier) {
        bits |= ShortcutModifier::control;
    }
    return bits;
}

std::optional<KeyboardShortcut> KeyboardShortcut::from(const QKeyEvent& event) {
    auto key = normalizedKey(event.key());
    if (!key || key->isEmpty()) {
        return std::nullopt;
    }
    return KeyboardShortcut{*key, modifiersFrom(event.modifiers())};
}

std::optional<KeyboardShortcut> KeyboardShortcut::fromJson(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value(QStringLiteral("key"));
    const QJsonValue bits = object.value(QStringLiteral("modifiersRawValue"));
    if (!key.isString() || !bits.isDouble()) {
        return std::nullopt;
    }
    const double number = bits.toDouble();
    // A whole number that fits in 53 bits: the only unsigned values JSON carries exactly.
    if (!(number >= 0) || number > 9007199254740991.0 || std::floor(number) != number) {
        return std::nullopt;
    }
    // Bits outside the mask are cleared, not refused: 0x130000 becomes 0x120000, which is command
    // and shift.
    return KeyboardShortcut{key.toString(), static_cast<quint64>(number) & ShortcutModifier::mask};
}

QJsonObject KeyboardShortcut::toJson() const {
    // QJsonValue has no unsigned 64-bit constructor, hence the cast; the masked bits fit easily.
    return QJsonObject{{QStringLiteral("key"), key},
                       {QStringLiteral("modifiersRawValue"), static_cast<qint64>(modifiers)}};
}

}  // namespace quillorbit
