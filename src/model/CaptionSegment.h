#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <QtGlobal>

namespace quillorbit {

// One caption cue. Its time keys are "start" and "end". A caption list is stored in the media
// folder as a JSON array of these objects, not in the project document.
struct CaptionSegment {
    // The largest caption list file the system reads back (the editor's load, the export, the
    // share package); the editor neither saves a larger one nor imports a larger file.
    static constexpr qint64 kMaxListFileBytes = 10'485'760;

    QUuid id;
    double start = 0;  // seconds from the start of the recording
    double end = 0;
    QString text;

    // Every key required. Throws JsonDecodeError.
    static CaptionSegment fromJson(const QJsonValue& value, const QString& path = {});
    // Throws JsonEncodeError for a non-finite number.
    QJsonObject toJson() const;

    bool operator==(const CaptionSegment&) const = default;
};

}  // namespace quillorbit
