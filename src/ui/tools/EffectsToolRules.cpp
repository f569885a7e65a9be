/*
 * Supplies the effects tool with its ranges, titles and volume texts as functions that keep no
 * state. A request for a new segment takes the marked range if it is usable and otherwise a
 * stretch from the playhead. The override and volume tables pair each title with member pointers,
 * so a caller can loop over them and read or write the matching field of a segment.
 */
#include "ui/tools/EffectsToolRules.h"

#include <algorithm>
#include <array>

namespace quillorbit {

namespace {
constexpr std::array<EffectsToolRules::OverrideRow, 9> kOverrideRows{{
    {"Music", &EffectSegment::music},
    {"Click Sound", &EffectSegment::clickSound},
    {"Key Sound", &EffectSegment::keyboardSound},
    {"Keyboard Badges", &EffectSegment::keyboardBadges},
    {"Cursor", &EffectSegment::cursor},
    {"Subtitles", &EffectSegment::subtitles},
    {"Visual Overlays", &EffectSegment::overlays},
    {"Webcam", &EffectSegment::webcam},
    {"Watermark", &EffectSegment::watermark},
}};
// Each column pairs a segment's own volume with the style preset's field for the same sound; for
// music the two names differ.
constexpr std::array<EffectsToolRules::VolumeColumn, 3> kVolumeColumns{{
    {"Screen", &EffectSegment::sourceAudioVolume, &StylePreset::sourceAudioVolume},
    {"Mic", &EffectSegment::micAudioVolume, &StylePreset::micAudioVolume},
    {"Music", &EffectSegment::musicVolume, &StylePreset::backgroundMusicVolume},
}};
}  // namespace

std::optional<EffectsToolRules::Range> EffectsToolRules::normalizedRange(std::optional<double> a,
                                                                         std::optional<double> b,
                                                                         double duration) {
    if (!a || !b) {
        return std::nullopt;
    }
    // The marks may come in either order and are cut to the clip: 7 and 3 in a 5 s clip give 3 to
    // 5. Two marks past the end, 12 and 14 in a 10 s clip, give 12 and 10, a negative length that
    // the check below rejects.
    const double start = std::max(std::min(*a, *b), 0.0);
    const double end = std::min(std::max(*a, *b), duration);
    if (end - start >= 0.05) {  // false for NaN too
        return Range{start, end};
    }
    return std::nullopt;
}

EffectsToolRules::Range EffectsToolRules::addRequest(std::optional<double> a,
                                                     std::optional<double> b, double playhead,
                                                     double duration) {
    if (const auto range = normalizedRange(a, b, duration)) {
        return *range;
    }
    // Five seconds from the playhead, or less near the end: at 8 s in a 10 s clip it gives 8 to
    // 10.
    return {std::max(playhead, 0.0), std::min(playhead + 5, duration)};
}

QString EffectsToolRules::presetTitle(EffectSegmentPreset preset) {
    // The name the preset gives a segment.
    EffectSegment blank;
    // Applying the preset to a scratch segment keeps the title the same as the name a real segment
    // gets.
    applyPreset(preset, blank);
    return blank.name;
}

QString EffectsToolRules::presetDescription(EffectSegmentPreset preset) {
    switch (preset) {
        case EffectSegmentPreset::quiet:
            return QStringLiteral("No music, no click sounds, no key sounds.");
        case EffectSegmentPreset::focus:
            return QStringLiteral("Hide keyboard badges and cursor distractions.");
        case EffectSegmentPreset::voiceOnly:
            return QStringLiteral("Keep mic, mute music and screen audio.");
        case EffectSegmentPreset::screenOnly:
            return QStringLiteral("Keep screen audio, mute mic and camera.");
        case EffectSegmentPreset::inherit:
            return QStringLiteral("Start with inherited project settings.");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::span<const EffectsToolRules::OverrideRow> EffectsToolRules::overrideRows() {
    return kOverrideRows;
}

std::span<const EffectsToolRules::VolumeColumn> EffectsToolRules::volumeColumns() {
    return kVolumeColumns;
}

QString EffectsToolRules::overrideTitle(EffectOverride value) {
    switch (value) {
        case EffectOverride::inherit:
            return QStringLiteral("Inherit");
        case EffectOverride::on:
            return QStringLiteral("On");
        case EffectOverride::off:
            return QStringLiteral("Off");
    }
    return {};
}

double EffectsToolRules::shownVolume(std::optional<float> own, float fallback) {
    // The fallback stands in for a missing value only, so a segment's own 0 is shown as 0.
    return double(own.value_or(fallback));
}

QString EffectsToolRules::volumeText(double value) {
    // Rounded to whole percent: 0.756 gives "76%".
    return QString::asprintf("%.0f%%", value * 100);
}

}  // namespace quillorbit
