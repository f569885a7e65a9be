/*
 * Lets the first write of a typing run open an undo step and passes later writes straight through.
 */
#include "ui/inspector/rows/InspectorTypingStep.h"

#include "ui/tools/ToolCommit.h"

namespace quillorbit {

void InspectorTypingStep::write(const std::function<void()>& change) {
    if (open_) {
        change();
        return;
    }
    // Set before the change runs, so a nested write() joins this step.
    open_ = true;
    ToolCommit::asOneStep(editor_, change);
}

}  // namespace quillorbit
