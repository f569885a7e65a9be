/*
 * Rounds times to a render mode's frame grid and switches effects off in a copy of the style,
 * leaving the caller's preset untouched.
 */
#include "editor/PreviewFrameLookups.h"

#include <cmath>

namespace quillorbit {

double PreviewFrameLookups::gridTime(double seconds, PreviewRenderMode mode) {
    const double fps = previewFrameRate(mode);
    // At 24 fps, 1.03 s gives round(24.72) / 24 = 25 / 24, about 1.0417 s.
    return std::round(seconds * fps) / fps;
}

StylePreset PreviewFrameLookups::previewStyleConfig(StylePreset base, PreviewRenderMode mode) {
    switch (mode) {
        case PreviewRenderMode::quality:
            break;
        case PreviewRenderMode::performance:
            base.motionBlurEnabled = false;
            break;
        case PreviewRenderMode::powerSaving:
            base.motionBlurEnabled = false;
            base.useHighResCursors = false;
            base.shadowEnabled = false;
            break;
    }
    return base;
}

}  // namespace quillorbit
