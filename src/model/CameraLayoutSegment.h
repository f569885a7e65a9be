#pragma once

#include "model/JsonReader.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <span>

namespace quillorbit {

// Arrangement of webcam and screen: webcam bubble over the screen, webcam alone, screen alone,
// or both side by side. The case name is also the identifier pickers use.
enum class CameraLayoutMode { defaultOverlay, cameraOnly, screenOnly, sideBySide };
inline constexpr EnumName<CameraLayoutMode> kCameraLayoutModeNames[] = {
    {CameraLayoutMode::defaultOverlay, "defaultOverlay"},
    {CameraLayoutMode::cameraOnly, "cameraOnly"},
    {CameraLayoutMode::screenOnly, "screenOnly"},
    {CameraLayoutMode::sideBySide, "sideBySide"},
};
inline constexpr CameraLayoutMode kAllCameraLayoutModes[] = {
    CameraLayoutMode::defaultOverlay, CameraLayoutMode::cameraOnly, CameraLayoutMode::screenOnly,
    CameraLayoutMode::sideBySide};
constexpr std::span<const EnumName<CameraLayoutMode>> namesOf(CameraLayoutMode) {
    return kCameraLayoutModeNames;
}
inline QString toString(CameraLayoutMode e) {
    return enumName(namesOf(e), e);
}

// A range during which webcam and screen are arranged in one layout.
struct CameraLayoutSegment {
    QUuid id;
    double startTime = 0;
    double endTime = 0;
    CameraLayoutMode mode = CameraLayoutMode::defaultOverlay;

    // Every key required. Throws JsonDecodeError.
    static CameraLayoutSegment fromJson(const QJsonValue& value, const QString& path = {});
    // Throws JsonEncodeError for a non-finite number.
    QJsonObject toJson() const;

    bool operator==(const CameraLayoutSegment&) const = default;
};

}  // namespace quillorbit
