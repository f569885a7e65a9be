/*
 * Converts a zoom keyframe to and from a JSON object with a time and a rectangle; ZoomSegment uses
 * the reading side for its keyframe list.
 */
#include "model/ZoomKeyframe.h"

#include "model/JsonReader.h"

namespace quillorbit {

ZoomKeyframe ZoomKeyframe::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    return {.time = r.number(u"time"), .zoomRect = r.rect(u"zoomRect")};
}

QJsonObject ZoomKeyframe::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("time"), time);
    w.set(QStringLiteral("zoomRect"), json::fromRect(zoomRect));
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
