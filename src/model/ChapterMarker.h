#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace quillorbit {

// One chapter: where it starts and its title.
struct ChapterMarker {
    QUuid id;
    double time = 0;  // seconds from the start of the recording
    QString title;

    // Every key required. Throws JsonDecodeError.
    static ChapterMarker fromJson(const QJsonValue& value, const QString& path = {});
    // Throws JsonEncodeError for a non-finite number.
    QJsonObject toJson() const;

    bool operator==(const ChapterMarker&) const = default;
};

}  // namespace quillorbit
