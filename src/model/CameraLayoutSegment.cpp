/*
 * Converts a layout range to and from a JSON object, with the mode stored by its name; the order
 * of the two times is not checked here.
 */
#include "model/CameraLayoutSegment.h"

namespace quillorbit {

CameraLayoutSegment CameraLayoutSegment::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    return {
        .id = r.uuid(u"id"),
        .startTime = r.number(u"startTime"),
        .endTime = r.number(u"endTime"),
        .mode = r.enumeration(u"mode", namesOf(CameraLayoutMode{})),
    };
}

QJsonObject CameraLayoutSegment::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("startTime"), startTime);
    w.set(QStringLiteral("endTime"), endTime);
    w.set(QStringLiteral("mode"), toString(mode));
    // Runs after both times are set, so one call covers them.
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
