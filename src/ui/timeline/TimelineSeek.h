#pragma once

namespace quillorbit {

class EditorVM;

// Moves the editor's playhead, and the preview's sound with it, to `seconds` limited to 0
// through the editor's duration; a time that is not a number gives 0.
void seekTimeline(EditorVM& editor, double seconds);

}  // namespace quillorbit
