#pragma once

#include "model/EasingType.h"
#include "model/Geometry.h"
#include "model/JsonReader.h"
#include "model/ZoomKeyframe.h"

#include <QJsonObject>
#include <QList>
#include <QUuid>

#include <optional>
#include <span>

namespace quillorbit {

// Who made a zoom segment: the automatic zoom generator or the user.
enum class ZoomSource { automatic, manual };
inline constexpr EnumName<ZoomSource> kZoomSourceNames[] = {
    {ZoomSource::automatic, "automatic"},
    {ZoomSource::manual, "manual"},
};
constexpr std::span<const EnumName<ZoomSource>> namesOf(ZoomSource) {
    return kZoomSourceNames;
}
inline QString toString(ZoomSource e) {
    return enumName(namesOf(e), e);
}

// One zoom region of the timeline. Times are seconds from the start of the recording.
struct ZoomSegment {
    QUuid id;
    double startTime = 0;
    double endTime = 0;
    Rect zoomRect;               // region of the recorded frame, source pixels
    double focusPadding = 0;     // margin around the region, as a fraction
    double zoomInDuration = 0;   // seconds
    double zoomOutDuration = 0;  // seconds
    EasingType easingFunction = EasingType::easeInOut;
    ZoomSource source = ZoomSource::automatic;
    // Absent when the segment has none; an empty list is kept apart from an absent one.
    std::optional<QList<ZoomKeyframe>> keyframes;

    // Every key required except "keyframes" (missing or null: absent). Throws JsonDecodeError.
    static ZoomSegment fromJson(const QJsonValue& value, const QString& path = {});
    // Omits "keyframes" when absent. Throws JsonEncodeError for a non-finite number.
    QJsonObject toJson() const;

    bool operator==(const ZoomSegment&) const = default;
};

}  // namespace quillorbit
