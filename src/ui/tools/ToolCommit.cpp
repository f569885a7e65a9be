#include "ui/tools/ToolCommit.h"

#include "editor/EditorVM.h"

namespace quillorbit {

void ToolCommit::asOneStep(EditorVM& editor, const std::function<void()>& change) {
    editor.beginInteractiveEdit();
    editor.endInteractiveEdit();
    change();
}

}  // namespace quillorbit
