#pragma once

#include "model/JsonReader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <span>

namespace quillorbit {

// How an effect segment treats one effect: use the project's own setting, force it on, or force
// it off. The case name is also the identifier pickers use.
enum class EffectOverride { inherit, on, off };
inline constexpr EnumName<EffectOverride> kEffectOverrideNames[] = {
    {EffectOverride::inherit, "inherit"},
    {EffectOverride::on, "on"},
    {EffectOverride::off, "off"},
};
inline constexpr EffectOverride kAllEffectOverrides[] = {EffectOverride::inherit,
                                                         EffectOverride::on, EffectOverride::off};
constexpr std::span<const EnumName<EffectOverride>> namesOf(EffectOverride) {
    return kEffectOverrideNames;
}
inline QString toString(EffectOverride e) {
    return enumName(namesOf(e), e);
}

// A named range that overrides some effect settings of the project while it is active.
struct EffectSegment {
    QUuid id;
    double startTime = 0;
    double endTime = 0;
    QString name;  // label shown on the timeline
    EffectOverride music = EffectOverride::inherit;
    EffectOverride clickSound = EffectOverride::inherit;
    EffectOverride keyboardSound = EffectOverride::inherit;
    EffectOverride keyboardBadges = EffectOverride::inherit;
    EffectOverride cursor = EffectOverride::inherit;
    EffectOverride subtitles = EffectOverride::inherit;
    EffectOverride overlays = EffectOverride::inherit;
    EffectOverride webcam = EffectOverride::inherit;
    EffectOverride watermark = EffectOverride::inherit;
    // Volumes in force while active, 0 to 1; absent leaves the project's volume.
    std::optional<float> sourceAudioVolume;
    std::optional<float> micAudioVolume;
    std::optional<float> musicVolume;
    QDateTime createdAt;  // the newest of overlapping segments wins

    // Every key required except the three volumes (missing or null: absent). Throws
    // JsonDecodeError.
    static EffectSegment fromJson(const QJsonValue& value, const QString& path = {});
    // Omits absent volumes. Throws JsonEncodeError for a non-finite number.
    QJsonObject toJson() const;

    bool operator==(const EffectSegment&) const = default;
};

}  // namespace quillorbit
