/*
 * Converts a set of modifier keys between an input event's flag word, its display symbols and a
 * JSON number. The event's bit positions differ from the stored ones, so they are mapped one by
 * one.
 */
#include "model/ModifierFlags.h"

#include "model/JsonReader.h"

#include <cmath>

namespace quillorbit {

// An event word with bits 20 and 17 set gives 1 | 8, which is 9.
ModifierFlags ModifierFlags::fromEventFlags(quint64 eventFlags) {
    ModifierFlags flags;
    if (eventFlags & kEventCommand) {
        flags = flags | command;
    }
    if (eventFlags & kEventOption) {
        flags = flags | option;
    }
    if (eventFlags & kEventControl) {
        flags = flags | control;
    }
    if (eventFlags & kEventShift) {
        flags = flags | shift;
    }
    return flags;
}

QString ModifierFlags::symbolString() const {
    QString s;
    if (contains(command)) {
        s += QChar(0x2318);
    }
    if (contains(option)) {
        s += QChar(0x2325);
    }
    if (contains(control)) {
        s += QChar(0x2303);
    }
    if (contains(shift)) {
        s += QChar(0x21E7);
    }
    return s;
}

ModifierFlags ModifierFlags::fromJson(const QJsonValue& v, const QString& path) {
    const double d = json::toDouble(v, path);
    // 2^64 is exact as a double; every integral double below it fits the word.
    constexpr double kTwoTo64 = 18446744073709551616.0;
    // Checked before the cast, since converting a double outside the target's range is undefined.
    // Values such as 1.5 and -1 are refused.
    if (!std::isfinite(d) || std::trunc(d) != d || d < 0 || d >= kTwoTo64) {
        throw JsonDecodeError(QStringLiteral("dataCorrupted"), path,
                              QStringLiteral("number %1 does not fit a UInt64").arg(d));
    }
    return ModifierFlags(static_cast<quint64>(d));
}

QJsonValue ModifierFlags::toJson() const {
    // A double holds whole numbers exactly up to 2^53; larger words may be rounded.
    return static_cast<double>(rawValue);
}

}  // namespace quillorbit
