#pragma once

#include "model/KeyPressEvent.h"
#include "model/StylePreset.h"

#include <QList>

namespace quillorbit {

// Picks the key presses whose badge is visible at a moment of the recording.
class KeyboardShortcutDisplayFilter {
  public:
    // Shortest and longest time a badge stays after its key press, seconds.
    static constexpr double kMinBadgeDuration = 0.4;
    static constexpr double kMaxBadgeDuration = 3.0;

    // The events of `events` (sanitised, in their order) with timestamp ≤ t ≤ timestamp + d,
    // d being `badgeDuration` clamped to 0.4...3 (NaN gives 0.4). With `showSingleKeys` off,
    // an event without modifiers whose characters are exactly one character is left out.
    static QList<KeyPressEvent> activeShortcuts(double t, const QList<KeyPressEvent>& events,
                                                double badgeDuration, bool showSingleKeys);
    // The same with the style's `shortcutBadgeDuration` and `shortcutBadgeShowSingleKeys`.
    static QList<KeyPressEvent> activeShortcuts(double t, const QList<KeyPressEvent>& events,
                                                const StylePreset& style);
};

}  // namespace quillorbit
