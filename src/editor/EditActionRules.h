#pragma once

#include "editor/EditorProjectMetrics.h"
#include "model/EditAction.h"
#include "model/KeyPressEvent.h"

#include <QList>
#include <QString>

namespace quillorbit {

// The rules of cuts, speed ranges and hidden-cursor ranges: their labels, factor limits, which
// speed ranges a new one replaces, the speed in force at a time and the typing bursts the
// typing speed-up finds. Pure; any thread.
class EditActionRules {
  public:
    EditActionRules() = delete;

    // Factor limits of a speed range set by hand, and of the typing speed-up.
    static constexpr double kMinimumSpeed = 0.5;
    static constexpr double kMaximumSpeed = 4;
    static constexpr double kMinimumTypingSpeed = 1.1;
    static constexpr double kMaximumTypingSpeed = 6;

    // "Cut 0:05 to 0:12", "Hide cursor 0:05 to 0:12" (whole seconds, minutes:seconds).
    static QString cutDescription(double start, double end);
    static QString hideCursorDescription(double start, double end);
    // "Speed 1.50x".
    static QString speedDescription(double factor);
    // "Typing 3.0x".
    static QString typingDescription(double factor);
    // After retiming: "Cut", "Speed" or "Hide cursor", then " 0:02 to 0:06".
    static QString retimedDescription(EditAction::EditType type, double start, double end);

    // The factor clamped to 0.5...4; not a number gives 4.
    static double clampedSpeed(double factor);
    // The factor lowered to 6 and raised to 1.1; not a number gives 6.
    static double clampedTypingSpeed(double factor);

    // A speed change whose range overlaps [start, end]; ranges that only touch do not.
    static bool overlapsSpeedChange(const EditAction& action, double start, double end);
    // Removes every speed change overlapping [start, end]; the others keep their order.
    static void removeOverlappingSpeedChanges(QList<EditAction>& actions, double start, double end);

    // The speed in force at `time`: of the speed changes covering it (both ends inclusive), the
    // newest by creation; its factor clamped to 0.25...4; 1 when there is none or its factor
    // is absent or not finite.
    static double speedMultiplier(const QList<EditAction>& actions, double time);

    // The ranges of typing bursts in `events`: presses with characters (an empty text counts),
    // in time order, split where the gap exceeds 1 s; a burst of 3 or more presses spans from
    // 0.25 s before its first to 0.55 s after its last (inside 0...duration) and counts when
    // that is at least 0.45 s long.
    static QList<TimeRange> typingRanges(const QList<KeyPressEvent>& events, double duration);

    // Stable sort by start time.
    static void sortByStart(QList<EditAction>& actions);
};

}  // namespace quillorbit
