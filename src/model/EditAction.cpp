/*
 * Converts one timeline edit to and from its JSON object, using the same keys both ways.
 */
#include "model/EditAction.h"

namespace quillorbit {

EditAction EditAction::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    // Braced initialisers run in written order, so the keys are read from `id` down to
    // `createdAt`.
    return {
        .id = r.uuid(u"id"),
        .type = r.enumeration(u"type", namesOf(EditType{})),
        .startTime = r.number(u"startTime"),
        .endTime = r.number(u"endTime"),
        .value = r.optNumber(u"value"),
        .description = r.string(u"description"),
        .createdAt = r.date(u"createdAt"),
    };
}

QJsonObject EditAction::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("type"), toString(type));
    w.set(QStringLiteral("startTime"), startTime);
    w.set(QStringLiteral("endTime"), endTime);
    w.setOptional(QStringLiteral("value"), value);
    w.set(QStringLiteral("description"), description);
    w.set(QStringLiteral("createdAt"), json::fromDate(createdAt));
    // Checks the finished object, so both times and the optional value are covered before the
    // caller gets anything.
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
