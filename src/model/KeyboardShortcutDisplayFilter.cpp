/*
 * Selects the events whose badge is showing at time t with one pass over the list, keeping its
 * order. The style overload just unpacks two settings and calls the other.
 */
#include "model/KeyboardShortcutDisplayFilter.h"

#include "model/TextLength.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

QList<KeyPressEvent> KeyboardShortcutDisplayFilter::activeShortcuts(
    double t, const QList<KeyPressEvent>& events, double badgeDuration, bool showSingleKeys) {
    // NaN needs its own case: clamp would pass it through, and every comparison with it below
    // would fail, hiding all badges.
    const double d = std::isnan(badgeDuration)
                         ? kMinBadgeDuration
                         : std::clamp(badgeDuration, kMinBadgeDuration, kMaxBadgeDuration);
    QList<KeyPressEvent> active;
    for (const KeyPressEvent& e : events) {
        if (!(e.timestamp <= t && t <= e.timestamp + d)) {
            continue;
        }
        // An event without characters doesn't count as a single key and stays.
        const bool singleKey =
            e.modifiers.isEmpty() && e.characters && TextLength::characterCount(*e.characters) == 1;
        if (singleKey && !showSingleKeys) {
            continue;
        }
        active.append(e);
    }
    return active;
}

QList<KeyPressEvent> KeyboardShortcutDisplayFilter::activeShortcuts(
    double t, const QList<KeyPressEvent>& events, const StylePreset& style) {
    return activeShortcuts(t, events, style.shortcutBadgeDuration,
                           style.shortcutBadgeShowSingleKeys);
}

}  // namespace quillorbit
