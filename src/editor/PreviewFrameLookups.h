#pragma once

#include "editor/PreviewRenderMode.h"
#include "model/StylePreset.h"

namespace quillorbit {

// The preview's own rules on top of the shared frame lookups (FrameLookups): the frame grid its
// pictures are read on and the simplified look of the lighter render modes. Pure functions,
// callable from any thread.
class PreviewFrameLookups {
  public:
    PreviewFrameLookups() = delete;

    // `seconds` on the mode's preview frame grid: round(t × fps) / fps, halves away from zero.
    static double gridTime(double seconds, PreviewRenderMode mode);

    // `base` simplified for the preview: performance drops the motion blur; power saving also
    // the high-resolution cursors and the shadow.
    static StylePreset previewStyleConfig(StylePreset base, PreviewRenderMode mode);
};

}  // namespace quillorbit
