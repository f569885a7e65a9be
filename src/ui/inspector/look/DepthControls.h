#pragma once

#include "ui/inspector/InspectorCardControls.h"

class QCheckBox;

namespace quillorbit {

class DeferredDoubleSliderRow;
class DeferredFloatSliderRow;
class InspectorBindings;
struct InspectorCardContext;

// The drop shadow under the recording ("Shadow" with its radius, vertical offset and opacity)
// and the motion blur ("Motion blur" with its strength). A switched-off effect hides its rows,
// which keep their values.
class DepthControls : public InspectorCardControls {
  public:
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    QCheckBox* shadow = nullptr;
    DeferredDoubleSliderRow* radius = nullptr;
    DeferredDoubleSliderRow* offsetY = nullptr;
    DeferredFloatSliderRow* opacity = nullptr;
    QCheckBox* motionBlur = nullptr;
    DeferredFloatSliderRow* blur = nullptr;

  private:
    InspectorBindings* bindings_ = nullptr;
};

}  // namespace quillorbit
