/*
 * Fills a segment's name and some of its overrides from a chosen preset, writing straight into the
 * caller's segment. Nothing is cleared first, so presets add up: quiet followed by focus leaves
 * music off, although focus never mentions music.
 */
#include "model/EffectSegmentPreset.h"

#include "model/EffectSegment.h"

namespace quillorbit {

void applyPreset(EffectSegmentPreset preset, EffectSegment& s) {
    constexpr auto off = EffectOverride::off;
    switch (preset) {
        case EffectSegmentPreset::quiet:
            s.name = QStringLiteral("Quiet Section");
            s.music = off;
            s.clickSound = off;
            s.keyboardSound = off;
            break;
        case EffectSegmentPreset::focus:
            s.name = QStringLiteral("Focus Section");
            s.clickSound = off;
            s.keyboardSound = off;
            s.keyboardBadges = off;
            s.cursor = off;
            break;
        case EffectSegmentPreset::voiceOnly:
            s.name = QStringLiteral("Voice Only");
            s.music = off;
            s.clickSound = off;
            s.keyboardSound = off;
            // These are fixed levels that replace the project's volumes, whereas an absent value
            // would let them through.
            s.sourceAudioVolume = 0.0f;
            s.micAudioVolume = 1.0f;
            break;
        case EffectSegmentPreset::screenOnly:
            s.name = QStringLiteral("Screen Only");
            s.music = off;
            s.clickSound = off;
            s.keyboardSound = off;
            s.webcam = off;
            s.micAudioVolume = 0.0f;
            break;
        // Changes the name only; overrides left by an earlier preset stay in force.
        case EffectSegmentPreset::inherit:
            s.name = QStringLiteral("Custom Segment");
            break;
    }
}

}  // namespace quillorbit
