#pragma once

#include "model/ModifierFlags.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillorbit {

// One recorded key press; the list of them is the content of "key_events.json".
struct KeyPressEvent {
    // At most this many events survive sanitising a list.
    static constexpr qsizetype kMaxEvents = 100'000;
    // Texts are cut to this many user-perceived characters.
    static constexpr qsizetype kMaxTextCharacters = 32;
    // Readers refuse larger files.
    static constexpr qint64 kMaxFileBytes = 20'971'520;

    QUuid id{};
    // Seconds on the recording clock.
    double timestamp = 0;
    // The hardware virtual key code.
    quint16 keyCode = 0;
    ModifierFlags modifiers{};
    // The key's name or character.
    std::optional<QString> characters{};
    // What a badge shows: the modifier symbols followed by the characters.
    QString displayString{};

    bool operator==(const KeyPressEvent&) const = default;

    // A repaired copy, or nothing when the timestamp is not finite.
    std::optional<KeyPressEvent> sanitizedForUse() const;

    // The repaired events, sorted by time (then display string), at most kMaxEvents, with
    // repeats of the same key and modifiers within 0.03 s of the last kept one removed.
    static QList<KeyPressEvent> sanitized(const QList<KeyPressEvent>& events);

    // Throws JsonDecodeError naming `path` when a required key is missing or a value is wrong.
    static KeyPressEvent fromJson(const QJsonValue& v, const QString& path);
    QJsonObject toJson() const;

    // The content of "key_events.json" for `events`: the same bytes as a compact QJsonDocument
    // of their toJson() objects, written directly (a recording's 100,000 presses are saved on
    // every edit of them). Throws JsonEncodeError for a timestamp that is not finite.
    static QByteArray fileContent(const QList<KeyPressEvent>& events);

    // The file's array as stored (not sanitised). Throws Error "keyEventsTooLarge" above
    // kMaxFileBytes, "readFailed" or a JsonDecodeError.
    static QList<KeyPressEvent> readFile(const QString& path);
    // Writes `events` as one compact JSON array through a temporary file; an empty list
    // removes the file instead. Throws JsonEncodeError for a number that is not finite
    // (sanitise first), Error "writeFailed" or "removeFailed".
    static void writeFile(const QString& path, const QList<KeyPressEvent>& events);
};

}  // namespace quillorbit
