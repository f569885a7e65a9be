#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace quillorbit {

// One caption cue. Its time keys are "start" and "end". A caption list is stored in the media
// folder as a JSON array of these objects, not in the project document.
struct CaptionSegment {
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
