#pragma once

#include <functional>

namespace quillorbit {

class EditorVM;

// One undo step for one discrete commit of a tool (a slider release, a picker choice, a toggle,
// a text commit) whose editor operation takes no snapshot of its own: the snapshot is taken
// through the editor's gesture bracket, which is closed again before the change is applied, so
// the change rebuilds and refreshes at once as it would outside a drag.
class ToolCommit {
  public:
    static void asOneStep(EditorVM& editor, const std::function<void()>& change);
};

}  // namespace quillorbit
