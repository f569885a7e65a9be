#pragma once

#include "model/CursorFrame.h"
#include "model/Geometry.h"
#include "model/JsonReader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <span>

namespace quillorbit {

// The recorded pointer track, the content of "cursor_data.json".
struct CursorRecording {
    enum class CursorType {
        arrow,
        beam,
        crosshair,
        hand,
        pointingHand,
        resizeLeftRight,
        resizeUpDown,
        closedHand,
        openHand,
        contextualMenu,
        ibeam,
        notAllowed,
        disappearingItem,
    };
    static std::span<const EnumName<CursorType>> cursorTypeNames();

    // At most this many frames survive sanitising.
    static constexpr qsizetype kMaxFrames = 1'000'000;
    // Readers refuse larger files.
    static constexpr qint64 kMaxFileBytes = 134'217'728;

    QList<CursorFrame> frames{};
    // Nominal samples per second.
    double sampleRate = 60;
    // Size of the captured area in points.
    Size screenSize{};
    CursorType cursorType = CursorType::arrow;

    bool operator==(const CursorRecording&) const = default;

    // A repaired copy: screen size and sample rate in range, every frame's numbers finite and
    // inside the screen, jitter between plain moves dropped (in stored order), at most
    // kMaxFrames frames, sorted by time (stable). Never fails.
    CursorRecording sanitizedForUse() const;

    // Both sides finite and positive: each clamped to 1...16384; otherwise 1920 by 1080.
    static Size sanitizedScreenSize(Size size);

    // Throws JsonDecodeError when a required key is missing or a value has the wrong type.
    static CursorRecording fromJson(const QJsonObject& object);
    QJsonObject toJson() const;

    // Decodes the bytes of a cursor file exactly as fromJson does on the parsed document, with
    // the same errors; the plain written shape is read without building a document first.
    static CursorRecording decode(const QByteArray& bytes);

    // Reads and decodes a cursor file as it is stored (not sanitised). Throws Error
    // "cursorDataTooLarge" above kMaxFileBytes, "readFailed" or a JsonDecodeError.
    static CursorRecording readFile(const QString& path);
    // Writes the track as compact JSON through a temporary file, the old file untouched on
    // failure. Throws JsonEncodeError for a number that is not finite (sanitise first) and
    // Error "writeFailed" when the file cannot be written.
    void writeFile(const QString& path) const;
};

}  // namespace quillorbit
