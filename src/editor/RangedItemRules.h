#pragma once

#include "editor/EditorProjectMetrics.h"
#include "model/CameraLayoutSegment.h"
#include "model/EffectSegment.h"
#include "model/EffectSegmentPreset.h"
#include "model/OverlayElement.h"
#include "model/RecordingProject.h"
#include "model/TitleCardSegment.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace quillorbit {

// The defaults and repair rules of the four ranged timeline items: camera layouts, effect
// segments, title cards and overlays. `duration` is the editor's duration D (0 when the project
// has none). Every time, size, opacity, intensity and volume is clamped, never rejected; a value
// that is not a number takes the low end of its range. Pure; any thread.
class RangedItemRules {
  public:
    RangedItemRules() = delete;

    // The default accent of title cards: red 0.23, green 0.51, blue 0.96.
    static CodableColor defaultAccent() { return {0.23, 0.51, 0.96, 1}; }

    // start = max(min(s, D − minimum), 0); end = min(max(e, start + minimum), D).
    static TimeRange clampedRange(double start, double end, double duration, double minimum);
    // A value clamped into [low, high]; not a number gives `low`.
    static double clamped(double value, double low, double high);

    // From `time` clamped into 0...D, five seconds long or up to D.
    static CameraLayoutSegment newCameraLayout(CameraLayoutMode mode, double time, double duration);
    // At least 0.4 s inside 0...D.
    static CameraLayoutSegment repaired(CameraLayoutSegment layout, double duration);

    // At least 0.4 s inside 0...D with the preset's name and overrides; absent when that leaves
    // no length (D = 0).
    static std::optional<EffectSegment> newEffectSegment(double start, double end,
                                                         EffectSegmentPreset preset,
                                                         double duration);
    // Times as for a new segment, a blank name "Effect Segment", volumes within 0...1.
    static EffectSegment repaired(EffectSegment segment, double duration);

    // Intro at 0 (2.4 s, the share page's title or the project's), section at `time` (2 s,
    // "New section", "Key point") or outro ending at D (2.4 s, "Thanks for watching"), each
    // ending at D at the latest, with the share page's accent.
    static TitleCardSegment newTitleCard(TitleCardKind kind, double time,
                                         const RecordingProject& project, double duration);
    // At least 0.4 s inside 0...D, texts trimmed (kept as typed without `trimTexts`), opacity
    // within 0.1...0.95.
    static TitleCardSegment repaired(TitleCardSegment card, double duration, bool trimTexts = true);

    // From max(time, 0), three seconds long or up to D but at least 0.5 s, with the type's box.
    static OverlayElement newOverlay(OverlayType type, double time, double duration);
    // Start within 0...D, at least 0.2 s up to D, the box inside the frame with sides of at
    // least 0.05, intensity within 0...1.
    static OverlayElement repaired(OverlayElement overlay, double duration);

    // Stable sort by start time.
    template <class T>
    static void sortByStart(QList<T>& items) {
        std::stable_sort(items.begin(), items.end(),
                         [](const T& a, const T& b) { return a.startTime < b.startTime; });
    }
};

}  // namespace quillorbit
