#include "ui/timeline/TimelineSeek.h"

#include "editor/EditorVM.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

void seekTimeline(EditorVM& editor, double seconds) {
    editor.setPlayheadTime(std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, editor.duration()));
}

}  // namespace quillorbit
