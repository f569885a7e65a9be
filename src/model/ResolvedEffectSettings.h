#pragma once

#include "model/EffectSegment.h"
#include "model/StylePreset.h"

namespace quillorbit {

// The effect settings in force at one time: the project's own settings with the overrides of
// every active effect segment written in. Built anew by every resolve; never stored.
struct ResolvedEffectSettings {
    // A full copy of the project's style with the overrides applied; draw and mix with it.
    StylePreset style;
    bool showKeyboardShortcuts = false;
    // `on` or `off` when an active segment forces the cursor, else `inherit` (the consumer's
    // own cursor rule applies).
    EffectOverride cursorVisibility = EffectOverride::inherit;
    bool subtitlesEnabled = false;
    bool overlaysEnabled = true;
    bool webcamEnabled = false;

    bool operator==(const ResolvedEffectSettings&) const = default;
};

}  // namespace quillorbit
