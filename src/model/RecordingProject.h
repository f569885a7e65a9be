#pragma once

#include "model/CameraLayoutSegment.h"
#include "model/ChapterMarker.h"
#include "model/EditAction.h"
#include "model/EffectSegment.h"
#include "model/Geometry.h"
#include "model/OverlayElement.h"
#include "model/SharePageSettings.h"
#include "model/StylePreset.h"
#include "model/TitleCardSegment.h"
#include "model/ZoomSegment.h"
#include "platform/base/Error.h"
#include "platform/base/MediaTime.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace quillorbit {

// The document of one recording: identity, dates, title, media file URLs, duration, recorded
// area, every timeline list, share-page texts, style and feature flags. A plain value; whoever
// holds one owns its copy. Two documents are equal exactly when their identifiers are equal.
struct RecordingProject {
    QUuid id;
    QDateTime createdAt;
    QDateTime modifiedAt;  // time of the last explicit save
    QString title;
    QUrl videoFileURL;
    QUrl cursorDataFileURL;
    std::optional<QUrl> keyEventsFileURL;
    std::optional<QUrl> micAudioFileURL;
    std::optional<QUrl> systemAudioFileURL;  // absent: the movie's own audio is the source sound
    std::optional<QUrl> webcamFileURL;
    std::optional<QUrl> captionsFileURL;
    MediaTime duration;  // timescale 600
    Rect sourceRect;     // the recorded area of the display
    quint32 displayID = 0;
    QList<ZoomSegment> zoomSegments;
    QList<EditAction> editActions;
    std::optional<QList<OverlayElement>> overlayElements;
    std::optional<QList<ChapterMarker>> chapterMarkers;
    std::optional<QList<TitleCardSegment>> titleCardSegments;
    std::optional<QList<EffectSegment>> effectSegments;
    std::optional<QString> speakerNotes;
    std::optional<QList<CameraLayoutSegment>> cameraLayoutSegments;
    std::optional<SharePageSettings> sharePageSettings;
    std::optional<Rect> cropRect;  // absent for a whole-display recording
    StylePreset style;
    bool hideDesktopIcons = false;
    bool showKeyboardShortcuts = false;
    bool webcamEnabled = false;
    std::optional<bool> subtitlesEnabled;
    std::optional<bool> systemAudioEnabled;

    // Reads a document. The 15 required keys must be present and non-null; an optional key that
    // is missing or null gives an absent value; unknown keys are ignored. Any bad value or list
    // element fails the whole document with JsonDecodeError. No repair is applied.
    static RecordingProject fromJson(const QJsonObject& object);
    // Every required field, and each optional one only when present. Throws JsonEncodeError when
    // a number is not finite (sanitizeForUse rules that out).
    QJsonObject toJson() const;

    // The largest project document: readFile reads none larger, writeFile writes none larger,
    // so every document written can be read again.
    static constexpr qint64 kMaxFileBytes = 5'242'880;
    // Error "documentTooLarge": "The project would be larger than 5 MB, the most a project
    // document can hold."
    static Error documentTooLarge();
    // The document encoded in `format` as writeFile stores it, whatever its size. Throws
    // JsonEncodeError as toJson does.
    QByteArray encoded(QJsonDocument::JsonFormat format = QJsonDocument::Compact) const;
    // The document encoded in `format` as writeFile stores it, or nothing when that is over
    // kMaxFileBytes. Throws JsonEncodeError as toJson does.
    std::optional<QByteArray> fileBytes(
        QJsonDocument::JsonFormat format = QJsonDocument::Compact) const;

    // Writes the document to `path` through a temporary file in the same folder that replaces
    // the old file only once it is complete. Does not sanitise: callers write a sanitised copy.
    // Throws JsonEncodeError, documentTooLarge() over kMaxFileBytes, or Error "writeFailed"
    // naming the file and the system's reason; the old file is then untouched.
    void writeFile(const QString& path,
                   QJsonDocument::JsonFormat format = QJsonDocument::Compact) const;
    // Reads and decodes the document at `path`. Does not sanitise: callers do. Throws Error
    // "readFailed", Error "fileTooLarge" over kMaxFileBytes, or JsonDecodeError for text that is
    // not a JSON object or not a document.
    static RecordingProject readFile(const QString& path);

    // Repairs the document in place so every value is finite and in range and every timed list
    // lies inside the duration, has items of a usable length and is in start order. Never fails.
    // Each list and the speaker notes are repaired from themselves and the other fields, never
    // from another list or the notes, and each chapter marker on its own (RecordingProjectSize
    // rests on this).
    void sanitizeForUse();

    // The repair rules, each a pure function.
    static Rect sanitizedSourceRect(const Rect& rect);
    static std::optional<Rect> sanitizedOptionalRect(const std::optional<Rect>& rect);
    static std::optional<ZoomSegment> sanitizedZoomSegment(const ZoomSegment& segment,
                                                           double maximumTime,
                                                           const Rect& sourceRect);
    static std::optional<Rect> sanitizedZoomRect(const Rect& rect, const Rect& sourceRect);
    static Rect normalizedRect(const Rect& rect, const Rect& fallback);

    // Whether every field but the save stamp `modifiedAt` is equal. Cheap where the lists are
    // shared (a copy and its original compare list by list without looking inside).
    bool hasSameContent(const RecordingProject& other) const;

    bool operator==(const RecordingProject& other) const { return id == other.id; }
};

}  // namespace quillorbit
