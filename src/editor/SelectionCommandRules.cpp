/*
 * Works out the range of a moved timeline item and the words that name an item, from the arguments
 * alone.
 */
#include "editor/SelectionCommandRules.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

// At the edges the start gives way, not the length: 2 to 5 moved by 6 with D = 10 has length 3 and
// latest start 7, so 8 becomes 7 and the result is 7 to 10.
TimeRange SelectionCommandRules::shiftedTimeRange(double start, double end, double delta,
                                                  double duration) {
    const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(delta)) {
        return {0, std::min(0.2, d)};
    }
    // A shorter or reversed range counts as 0.2 s, or as D when D is less.
    const double length = end - start >= 0.2 ? std::min(end - start, d) : std::min(0.2, d);
    const double latest = std::max(d - length, 0.0);
    const double newStart = std::max(std::min(start + delta, latest), 0.0);
    // The sum can pass D by a rounding error, which min() cuts off.
    return {newStart, std::min(newStart + length, d)};
}

QString SelectionCommandRules::editActionLabel(EditAction::EditType type) {
    switch (type) {
        case EditAction::EditType::cut:
            return QStringLiteral("cut");
        case EditAction::EditType::speedChange:
            return QStringLiteral("speed segment");
        case EditAction::EditType::hideCursor:
            return QStringLiteral("cursor hide segment");
    }
    return {};
}

QString SelectionCommandRules::overlayLabel(OverlayType type) {
    // The type's display title ("Blur", "Text", ...) in lower case.
    return toString(type).toLower() + QStringLiteral(" overlay");
}

QString SelectionCommandRules::titleCardLabel(TitleCardKind kind) {
    return toString(kind).toLower() + QStringLiteral(" card");
}

QString SelectionCommandRules::effectSegmentLabel(const QString& name) {
    return name.trimmed().isEmpty() ? QStringLiteral("effect segment") : name;
}

QString SelectionCommandRules::keyEventLabel(const QString& displayString) {
    return displayString + QStringLiteral(" key");
}

}  // namespace quillorbit
