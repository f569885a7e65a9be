#pragma once

#include "ui/inspector/InspectorCardControls.h"

namespace quillorbit {

class DeferredDoubleSliderRow;
struct InspectorCardContext;

// How the recording sits on its background: "Padding" and "Corners".
class CanvasFrameControls : public InspectorCardControls {
  public:
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    DeferredDoubleSliderRow* padding = nullptr;
    DeferredDoubleSliderRow* corners = nullptr;
};

}  // namespace quillorbit
