#include "ui/timeline/TimelineSeek.h"

#include "editor/EditorVM.h"

#include <cmath>

namespace quillorbit {

void seekTimeline(EditorVM& editor, double seconds) {
    // The editor's seek limits the time to the recording and moves the preview's players too.
    editor.seek(std::isnan(seconds) ? 0.0 : seconds);
}

}  // namespace quillorbit
