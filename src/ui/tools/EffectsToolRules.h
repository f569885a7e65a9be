#pragma once

#include "model/EffectSegment.h"
#include "model/EffectSegmentPreset.h"
#include "model/StylePreset.h"

#include <QString>

#include <optional>
#include <span>

namespace quillorbit {

// What the segment effects tool asks of the editor and the texts it shows.
class EffectsToolRules {
  public:
    struct Range {
        double start = 0;
        double end = 0;
        bool operator==(const Range&) const = default;
    };
    // One override picker: its title and the field it edits.
    struct OverrideRow {
        const char* title;
        EffectOverride EffectSegment::*field;
    };
    // One volume column: its title, the field it edits and the project-wide fallback.
    struct VolumeColumn {
        const char* title;
        std::optional<float> EffectSegment::*field;
        float StylePreset::*fallback;
    };

    // The timeline's range in order, cut to 0...duration; nothing when an end is missing or
    // it is shorter than 0.05 s.
    static std::optional<Range> normalizedRange(std::optional<double> a, std::optional<double> b,
                                                double duration);
    // The range "Add Segment" asks for: the normalised range, else from the playhead (raised to
    // 0) to five seconds later or the clip's end. The editor lengthens and clamps it.
    static Range addRequest(std::optional<double> a, std::optional<double> b, double playhead,
                            double duration);

    static QString presetTitle(EffectSegmentPreset preset);
    static QString presetDescription(EffectSegmentPreset preset);
    static std::span<const OverrideRow> overrideRows();
    static std::span<const VolumeColumn> volumeColumns();
    static QString overrideTitle(EffectOverride value);
    // The value a volume slider shows: the segment's own, else the project's.
    static double shownVolume(std::optional<float> own, float fallback);
    // "%.0f%%" of the value times 100.
    static QString volumeText(double value);
};

}  // namespace quillorbit
