/*
 * Converts a title card to and from a JSON object. Both directions use the same nine keys, so a
 * key changed in one must change in the other.
 */
#include "model/TitleCardSegment.h"

namespace quillorbit {

TitleCardSegment TitleCardSegment::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    // Designated initialisers must follow the struct's declaration order. The keys are also read
    // in that order, which decides which of several bad keys is reported first. The empty enum
    // values only pick the namesOf overload.
    return {
        .id = r.uuid(u"id"),
        .startTime = r.number(u"startTime"),
        .endTime = r.number(u"endTime"),
        .kind = r.enumeration(u"kind", namesOf(TitleCardKind{})),
        .style = r.enumeration(u"style", namesOf(TitleCardStyle{})),
        .title = r.string(u"title"),
        .subtitle = r.string(u"subtitle"),
        .accentColor = r.get(
            u"accentColor",
            [](const QJsonValue& v, const QString& p) { return CodableColor::fromJson(v, p); }),
        .backgroundOpacity = r.floatNumber(u"backgroundOpacity"),
    };
}

QJsonObject TitleCardSegment::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("startTime"), startTime);
    w.set(QStringLiteral("endTime"), endTime);
    w.set(QStringLiteral("kind"), toString(kind));
    w.set(QStringLiteral("style"), toString(style));
    w.set(QStringLiteral("title"), title);
    w.set(QStringLiteral("subtitle"), subtitle);
    w.set(QStringLiteral("accentColor"), accentColor.toJson());
    w.set(QStringLiteral("backgroundOpacity"), json::fromFloat(backgroundOpacity));
    // Checked on the finished object, so nothing is returned when a number is not finite.
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
