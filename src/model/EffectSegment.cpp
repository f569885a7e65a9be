/*
 * Converts an effect segment to and from a JSON object under one shared set of keys, with
 * overrides written as the names in kEffectOverrideNames. The values pass through as they are:
 * neither direction compares the two times or limits the volumes to 0 to 1. The resolver does that
 * clamping later, when it applies a segment.
 */
#include "model/EffectSegment.h"

namespace quillorbit {

EffectSegment EffectSegment::fromJson(const QJsonValue& value, const QString& path) {
    const JsonReader r(json::toObject(value, path), path);
    // The EffectOverride{} argument only picks the right namesOf overload; its value is ignored.
    const auto effect = [&](QStringView key) {
        return r.enumeration(key, namesOf(EffectOverride{}));
    };
    // Designated initialisers must follow the declaration order of the fields, and they run in
    // that order, so with several bad keys the first one listed here is reported.
    return {
        .id = r.uuid(u"id"),
        .startTime = r.number(u"startTime"),
        .endTime = r.number(u"endTime"),
        .name = r.string(u"name"),
        .music = effect(u"music"),
        .clickSound = effect(u"clickSound"),
        .keyboardSound = effect(u"keyboardSound"),
        .keyboardBadges = effect(u"keyboardBadges"),
        .cursor = effect(u"cursor"),
        .subtitles = effect(u"subtitles"),
        .overlays = effect(u"overlays"),
        .webcam = effect(u"webcam"),
        .watermark = effect(u"watermark"),
        .sourceAudioVolume = r.optFloat(u"sourceAudioVolume"),
        .micAudioVolume = r.optFloat(u"micAudioVolume"),
        .musicVolume = r.optFloat(u"musicVolume"),
        .createdAt = r.date(u"createdAt"),
    };
}

QJsonObject EffectSegment::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("startTime"), startTime);
    w.set(QStringLiteral("endTime"), endTime);
    w.set(QStringLiteral("name"), name);
    w.set(QStringLiteral("music"), toString(music));
    w.set(QStringLiteral("clickSound"), toString(clickSound));
    w.set(QStringLiteral("keyboardSound"), toString(keyboardSound));
    w.set(QStringLiteral("keyboardBadges"), toString(keyboardBadges));
    w.set(QStringLiteral("cursor"), toString(cursor));
    w.set(QStringLiteral("subtitles"), toString(subtitles));
    w.set(QStringLiteral("overlays"), toString(overlays));
    w.set(QStringLiteral("webcam"), toString(webcam));
    w.set(QStringLiteral("watermark"), toString(watermark));
    // Leaving the key out keeps "use the project's volume" distinct from a stored 0, which mutes.
    w.setOptional(QStringLiteral("sourceAudioVolume"), sourceAudioVolume, json::fromFloat);
    w.setOptional(QStringLiteral("micAudioVolume"), micAudioVolume, json::fromFloat);
    w.setOptional(QStringLiteral("musicVolume"), musicVolume, json::fromFloat);
    w.set(QStringLiteral("createdAt"), json::fromDate(createdAt));
    // Runs after the last value is set, so that it covers the times as well as the volumes.
    json::requireFinite(w.object());
    return w.object();
}

}  // namespace quillorbit
