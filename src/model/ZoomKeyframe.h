#pragma once

#include "model/Geometry.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quillorbit {

// One intermediate target of a zoom segment: the zoom region at an absolute time. Has no
// identifier of its own.
struct ZoomKeyframe {
    double time = 0;  // seconds from the start of the recording
    Rect zoomRect;    // source pixels

    // Both keys required. Throws JsonDecodeError.
    static ZoomKeyframe fromJson(const QJsonValue& value, const QString& path = {});
    // Throws JsonEncodeError for a non-finite number.
    QJsonObject toJson() const;

    bool operator==(const ZoomKeyframe&) const = default;
};

}  // namespace quillorbit
