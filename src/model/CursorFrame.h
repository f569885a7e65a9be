#pragma once

#include "model/Geometry.h"
#include "model/JsonReader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <cmath>
#include <optional>
#include <span>

namespace quillorbit {

// One sample of the recorded pointer. Times are seconds on the recording clock (paused time
// left out); positions are points of the captured area, origin top-left, y growing downward.
struct CursorFrame {
    // The button event a sample records; `other` is any other button, down or up. One byte, so
    // the optional type shares a word with `isClicking`: long tracks hold about a million frames.
    enum class ClickType : quint8 { leftDown, leftUp, rightDown, rightUp, other };
    static std::span<const EnumName<ClickType>> clickTypeNames();

    double timestamp = 0;
    Point position{};
    // A button is held down at this sample.
    bool isClicking = false;
    // Absent for plain moves and scrolls.
    std::optional<ClickType> clickType{};
    // Vertical amount of a scroll event.
    std::optional<double> scrollDelta{};

    bool operator==(const CursorFrame&) const = default;

    // No click type, no button held and no scroll delta.
    bool isPlainMove() const { return !clickType && !isClicking && !scrollDelta; }
    // A finite time and position: the only samples the cursor's processing reads.
    bool isUsable() const {
        return std::isfinite(timestamp) && std::isfinite(position.x) && std::isfinite(position.y);
    }

    // Throws JsonDecodeError naming `path` when a required key is missing or a value is wrong.
    static CursorFrame fromJson(const QJsonValue& v, const QString& path);
    QJsonObject toJson() const;
};

}  // namespace quillorbit
