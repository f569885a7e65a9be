#pragma once

#include "model/Geometry.h"
#include "model/JsonReader.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <span>

namespace quillorbit {

// Kind of an overlay box; the case order is the order offered by the add menus.
enum class OverlayType { blur, highlight, spotlight, text };
inline constexpr EnumName<OverlayType> kOverlayTypeNames[] = {
    {OverlayType::blur, "blur"},
    {OverlayType::highlight, "highlight"},
    {OverlayType::spotlight, "spotlight"},
    {OverlayType::text, "text"},
};
inline constexpr OverlayType kAllOverlayTypes[] = {OverlayType::blur, OverlayType::highlight,
                                                   OverlayType::spotlight, OverlayType::text};
constexpr std::span<const EnumName<OverlayType>> namesOf(OverlayType) {
    return kOverlayTypeNames;
}
inline QString toString(OverlayType e) {
    return enumName(namesOf(e), e);
}

// One on-screen overlay box over a time range.
struct OverlayElement {
    QUuid id;
    OverlayType type = OverlayType::blur;
    double startTime = 0;
    double endTime = 0;
    Rect rect;            // fractions 0 to 1 of the output frame, from its bottom-left corner
    QString text;         // shown by a text overlay
    float intensity = 0;  // strength of the effect, 0 to 1

    // Every key required. Throws JsonDecodeError.
    static OverlayElement fromJson(const QJsonValue& value, const QString& path = {});
    // Throws JsonEncodeError for a non-finite number.
    QJsonObject toJson() const;

    bool operator==(const OverlayElement&) const = default;
};

}  // namespace quillorbit
