/*
 * Converts a zoom segment to and from a JSON object. Reading hands each entry of the keyframe list
 * to ZoomKeyframe, and writing turns the list back into records. Both directions must keep the
 * same keys.
 */
#include "model/ZoomSegment.h"

namespace quillorbit {

ZoomSegment ZoomSegment::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    // The initialisers must stay in the struct's declaration order. Only the keyframes go through
    // optList, which lets that key be missing.
    return {
        .id = r.uuid(u"id"),
        .startTime = r.number(u"startTime"),
        .endTime = r.number(u"endTime"),
        .zoomRect = r.rect(u"zoomRect"),
        .focusPadding = r.number(u"focusPadding"),
        .zoomInDuration = r.number(u"zoomInDuration"),
        .zoomOutDuration = r.number(u"zoomOutDuration"),
        .easingFunction = r.enumeration(u"easingFunction", namesOf(EasingType{})),
        .source = r.enumeration(u"source", namesOf(ZoomSource{})),
        .keyframes = r.optList(
            u"keyframes",
            [](const QJsonValue& v, const QString& p) { return ZoomKeyframe::fromJson(v, p); }),
    };
}

QJsonObject ZoomSegment::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("startTime"), startTime);
    w.set(QStringLiteral("endTime"), endTime);
    w.set(QStringLiteral("zoomRect"), json::fromRect(zoomRect));
    w.set(QStringLiteral("focusPadding"), focusPadding);
    w.set(QStringLiteral("zoomInDuration"), zoomInDuration);
    w.set(QStringLiteral("zoomOutDuration"), zoomOutDuration);
    w.set(QStringLiteral("easingFunction"), toString(easingFunction));
    w.set(QStringLiteral("source"), toString(source));
    // Tests presence, not length: an empty list is still written, so it reads back as empty rather
    // than absent.
    if (keyframes) {
        w.set(QStringLiteral("keyframes"),
              JsonWriter::records(*keyframes, QStringLiteral("keyframes")));
    }
    // Runs last so that the check sees the keyframes as well as the segment's own numbers.
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
