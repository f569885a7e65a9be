#include "ui/timeline/TimelineSeek.h"

#include "editor/EditorVM.h"

namespace quillorbit {

void seekTimeline(EditorVM& editor, double seconds) {
    // The editor's seek limits the time to the recording (a time that is not a number gives 0)
    // and moves the preview's players too.
    editor.seek(seconds);
}

}  // namespace quillorbit
