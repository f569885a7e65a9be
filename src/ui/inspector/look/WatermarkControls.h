#pragma once

#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorTypingStep.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace quillorbit {

class DeferredDoubleSliderRow;
class DeferredFloatSliderRow;

// The brand watermark block, the same in both modes (last in "Title Cards & Brand" and in
// "Story & Brand"): the "Brand watermark" toggle and, only while it is on, the text (written on
// every keystroke), the corner, the opacity and the scale. Hidden rows keep their values.
class WatermarkControls : public InspectorCardControls {
  public:
    WatermarkControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    QCheckBox* enabledToggle() const { return enabled_; }
    QLineEdit* textField() const { return text_; }
    QComboBox* positionPicker() const { return position_; }
    DeferredFloatSliderRow* opacityRow() const { return opacity_; }
    DeferredDoubleSliderRow* scaleRow() const { return scale_; }

  private:
    InspectorCardContext& context_;
    InspectorTypingStep typing_;
    QWidget* block_ = nullptr;
    QWidget* details_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QLineEdit* text_ = nullptr;
    QComboBox* position_ = nullptr;
    DeferredFloatSliderRow* opacity_ = nullptr;
    DeferredDoubleSliderRow* scale_ = nullptr;
};

}  // namespace quillorbit
