#pragma once

#include <functional>

namespace quillorbit {

class EditorVM;

// One undo step for one discrete commit of a tool (a slider release, a picker choice, a toggle,
// a text commit), whether or not the editor operations it runs take steps of their own; the
// change rebuilds and refreshes at once as it would outside a drag.
class ToolCommit {
  public:
    static void asOneStep(EditorVM& editor, const std::function<void()>& change);
};

}  // namespace quillorbit
