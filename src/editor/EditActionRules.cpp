/*
 * Holds the calculations behind timeline edits: label text, speed limits, overlap tests, the speed
 * at a given time and the search for typing bursts. The functions share no state; the
 * list-changing ones work in place on the caller's list. Time intervals are not treated alike: the
 * overlap test leaves out touching ends, while the speed lookup counts both ends as inside.
 */
#include "editor/EditActionRules.h"

#include "model/TimecodeFormatter.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

QString rangeText(double start, double end) {
    return TimecodeFormatter::positional(start) + QStringLiteral(" to ") +
           TimecodeFormatter::positional(end);
}

QString kindWord(EditAction::EditType type) {
    switch (type) {
        case EditAction::EditType::cut:
            return QStringLiteral("Cut");
        case EditAction::EditType::speedChange:
            return QStringLiteral("Speed");
        case EditAction::EditType::hideCursor:
            return QStringLiteral("Hide cursor");
    }
    return {};
}

}  // namespace

QString EditActionRules::cutDescription(double start, double end) {
    return retimedDescription(EditAction::EditType::cut, start, end);
}

QString EditActionRules::hideCursorDescription(double start, double end) {
    return retimedDescription(EditAction::EditType::hideCursor, start, end);
}

QString EditActionRules::speedDescription(double factor) {
    return QString::asprintf("Speed %.2fx", factor);
}

QString EditActionRules::typingDescription(double factor) {
    return QString::asprintf("Typing %.1fx", factor);
}

QString EditActionRules::retimedDescription(EditAction::EditType type, double start, double end) {
    return kindWord(type) + QLatin1Char(' ') + rangeText(start, end);
}

double EditActionRules::clampedSpeed(double factor) {
    // std::clamp would hand a NaN back unchanged, as both of its comparisons are false.
    if (std::isnan(factor)) {
        return kMaximumSpeed;
    }
    return std::clamp(factor, kMinimumSpeed, kMaximumSpeed);
}

double EditActionRules::clampedTypingSpeed(double factor) {
    if (std::isnan(factor)) {
        return kMaximumTypingSpeed;
    }
    return std::clamp(factor, kMinimumTypingSpeed, kMaximumTypingSpeed);
}

bool EditActionRules::overlapsSpeedChange(const EditAction& action, double start, double end) {
    // A change from 2 to 5 does not overlap a range from 5 to 8, since 5 > 5 is false; one from 2
    // to 5.1 does.
    return action.type == EditAction::EditType::speedChange && action.endTime > start &&
           end > action.startTime;
}

void EditActionRules::removeOverlappingSpeedChanges(QList<EditAction>& actions, double start,
                                                    double end) {
    actions.removeIf(
        [&](const EditAction& action) { return overlapsSpeedChange(action, start, end); });
}

double EditActionRules::speedMultiplier(const QList<EditAction>& actions, double time) {
    const EditAction* newest = nullptr;
    for (const EditAction& action : actions) {
        // The negated comparisons also skip an action whose start or end is not a number.
        if (action.type != EditAction::EditType::speedChange || !(action.startTime <= time) ||
            !(time <= action.endTime)) {
            continue;
        }
        // Newest first, a stable order: among equal creation times the earlier in the list.
        if (newest == nullptr || action.createdAt > newest->createdAt) {
            newest = &action;
        }
    }
    // The newest change decides alone: if it has no usable factor the speed is 1, even when an
    // older change covers the same time.
    if (newest == nullptr || !newest->value || !std::isfinite(*newest->value)) {
        return 1;
    }
    return std::clamp(*newest->value, 0.25, 4.0);
}

QList<TimeRange> EditActionRules::typingRanges(const QList<KeyPressEvent>& events,
                                               double duration) {
    QList<double> times;
    for (const KeyPressEvent& event : events) {
        if (event.characters) {
            times.append(event.timestamp);
        }
    }
    std::stable_sort(times.begin(), times.end());

    QList<TimeRange> ranges;
    const auto closeBurst = [&](qsizetype first, qsizetype last) {
        if (last - first + 1 < 3) {
            return;
        }
        // Presses at 1.0, 1.4 and 1.8 in a 10 s recording give 0.75 to 2.35. As bursts are over 1
        // s apart and the padding adds up to 0.8 s, neighbouring ranges cannot meet.
        const TimeRange range{std::max(times[first] - 0.25, 0.0),
                              std::min(times[last] + 0.55, duration)};
        // Clamping can shorten a range: three presses at 9.9 in a 10 s recording leave 9.65 to 10,
        // which is 0.35 s and is dropped.
        if (range.length() >= 0.45) {
            ranges.append(range);
        }
    };
    qsizetype burstStart = 0;
    for (qsizetype i = 1; i < times.size(); ++i) {
        if (times[i] - times[i - 1] > 1.0) {
            closeBurst(burstStart, i - 1);
            burstStart = i;
        }
    }
    // The loop closes a burst when a later one begins, so the last is closed here.
    if (!times.isEmpty()) {
        closeBurst(burstStart, times.size() - 1);
    }
    return ranges;
}

void EditActionRules::sortByStart(QList<EditAction>& actions) {
    std::stable_sort(actions.begin(), actions.end(), [](const EditAction& a, const EditAction& b) {
        return a.startTime < b.startTime;
    });
}

}  // namespace quillorbit
