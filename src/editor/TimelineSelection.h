#pragma once

#include <QUuid>

namespace quillorbit {

// The selected timeline item: which kind of item and its identifier. Two selections are equal
// when they name the same kind with the same identifier.
struct TimelineSelection {
    enum class Kind { zoom, editAction, overlay, titleCard, cameraLayout, effectSegment, keyEvent };

    Kind kind = Kind::zoom;
    QUuid id;

    bool operator==(const TimelineSelection&) const = default;
};

}  // namespace quillorbit
