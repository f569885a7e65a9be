#pragma once

#include "model/JsonReader.h"

#include <span>

namespace quillorbit {

struct EffectSegment;

// Presets that fill an effect segment's overrides in one step. Never stored: only what they
// wrote into a segment is. The name table lists the cases in menu order.
enum class EffectSegmentPreset { quiet, focus, voiceOnly, screenOnly, inherit };
inline constexpr EnumName<EffectSegmentPreset> kEffectSegmentPresetNames[] = {
    {EffectSegmentPreset::quiet, "quiet"},         {EffectSegmentPreset::focus, "focus"},
    {EffectSegmentPreset::voiceOnly, "voiceOnly"}, {EffectSegmentPreset::screenOnly, "screenOnly"},
    {EffectSegmentPreset::inherit, "inherit"},
};
constexpr std::span<const EnumName<EffectSegmentPreset>> namesOf(EffectSegmentPreset) {
    return kEffectSegmentPresetNames;
}

// Writes the preset's name and overrides into the segment. Fields the preset does not name
// (and the subtitles, overlays, watermark, music volume, times, id and creation date) keep
// their values; callers reset a new segment to `inherit` first.
void applyPreset(EffectSegmentPreset preset, EffectSegment& segment);

}  // namespace quillorbit
