#pragma once

#include "ui/inspector/InspectorCardControls.h"

namespace quillorbit {

class EditorVM;
class InspectorPickerRow;
struct InspectorCardContext;

// The editor's preview quality ("Mode"), a setting of the editor rather than of the project:
// choosing a mode neither marks the project modified nor takes an undo step.
class PreviewControls : public InspectorCardControls {
  public:
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    InspectorPickerRow* mode = nullptr;

  private:
    EditorVM* editor_ = nullptr;
};

}  // namespace quillorbit
