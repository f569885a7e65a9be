#pragma once

#include <functional>

namespace quillorbit {

class EditorVM;

// The undo step of a text field that writes on every keystroke: the first write after the
// field was last committed (Return, or the focus leaving) takes one undo step through the
// editor's bracket, the later ones only write. So a typed word is undone in one step, and the
// field's text is in the project from the first key on. Main thread only.
class InspectorTypingStep {
  public:
    explicit InspectorTypingStep(EditorVM& editor) : editor_(editor) {}

    void write(const std::function<void()>& change);
    // The field committed its text: the next keystroke opens a new step.
    void finish() { open_ = false; }
    bool isOpen() const { return open_; }

  private:
    EditorVM& editor_;
    bool open_ = false;
};

}  // namespace quillorbit
