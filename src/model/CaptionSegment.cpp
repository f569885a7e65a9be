/*
 * Converts one caption cue to and from a JSON object, using the same four keys both ways; a key
 * changed on one side must change on the other.
 */
#include "model/CaptionSegment.h"

#include "model/JsonReader.h"

namespace quillorbit {

CaptionSegment CaptionSegment::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    return {
        .id = r.uuid(u"id"),
        .start = r.number(u"start"),
        .end = r.number(u"end"),
        .text = r.string(u"text"),
    };
}

QJsonObject CaptionSegment::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("start"), start);
    w.set(QStringLiteral("end"), end);
    w.set(QStringLiteral("text"), text);
    // Checks the start and end just written, before the object reaches the caller.
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
