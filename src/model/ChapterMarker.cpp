/*
 * Converts one chapter to and from a JSON object whose keys must match in both directions.
 */
#include "model/ChapterMarker.h"

#include "model/JsonReader.h"

namespace quillorbit {

ChapterMarker ChapterMarker::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    return {.id = r.uuid(u"id"), .time = r.number(u"time"), .title = r.string(u"title")};
}

QJsonObject ChapterMarker::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("time"), time);
    w.set(QStringLiteral("title"), title);
    // The time is the one number here that could be infinite or NaN.
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
