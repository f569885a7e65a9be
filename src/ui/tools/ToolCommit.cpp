/*
 * Runs a tool's change through the editor's own undo-step grouping.
 */
#include "ui/tools/ToolCommit.h"

#include "editor/EditorVM.h"

namespace quillorbit {

void ToolCommit::asOneStep(EditorVM& editor, const std::function<void()>& change) {
    editor.asOneStep(change);
}

}  // namespace quillorbit
