/*
 * Maps an overlay box to and from a JSON object, using the same seven keys both ways, so a field
 * change has to be made in both methods.
 */
#include "model/OverlayElement.h"

namespace quillorbit {

OverlayElement OverlayElement::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    // Initialisers run in the order written, so with several bad keys the first in this order is
    // reported.
    return {
        .id = r.uuid(u"id"),
        .type = r.enumeration(u"type", namesOf(OverlayType{})),
        .startTime = r.number(u"startTime"),
        .endTime = r.number(u"endTime"),
        .rect = r.rect(u"rect"),
        .text = r.string(u"text"),
        .intensity = r.floatNumber(u"intensity"),
    };
}

QJsonObject OverlayElement::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("type"), toString(type));
    w.set(QStringLiteral("startTime"), startTime);
    w.set(QStringLiteral("endTime"), endTime);
    w.set(QStringLiteral("rect"), json::fromRect(rect));
    w.set(QStringLiteral("text"), text);
    w.set(QStringLiteral("intensity"), json::fromFloat(intensity));
    // One check on the finished object covers the numbers set above.
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
