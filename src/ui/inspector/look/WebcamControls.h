#pragma once

#include "ui/inspector/InspectorCardControls.h"

#include <QList>

class QPushButton;

namespace quillorbit {

class DeferredDoubleSliderRow;
class DeferredFloatSliderRow;
class InspectorBindings;
class InspectorPickerRow;
class InspectorToggleRow;
struct StylePreset;

// The webcam rows at the end of the advanced "Overlays" card: the switch (usable only with a
// webcam recording), then while the webcam is on its place, shape and the size rows the shape
// uses, offsets, zoom, enhancement, frame, shadow and "Reset Webcam".
class WebcamControls : public InspectorCardControls {
  public:
    WebcamControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);

    void refresh() override;

    // The picture settings' defaults, written by "Reset Webcam": offsets, width and height
    // (0, not set), zoom, enhancement, frame and shadow. Place, shape, roundness, mirror,
    // size, the border colour and the shadow radius are left alone.
    static void resetPicture(StylePreset& style);
    // "Bright", "Contrast" and "Color", the enhancement's rows.
    static QList<DeferredFloatSliderRow*> enhancementRows(InspectorBindings& bindings);

    InspectorToggleRow* webcamToggle() const { return toggle_; }
    QWidget* webcamRows() const { return rows_; }
    InspectorPickerRow* shapePicker() const { return shape_; }
    DeferredDoubleSliderRow* roundnessRow() const { return roundness_; }
    DeferredDoubleSliderRow* sizeRow() const { return size_; }
    DeferredDoubleSliderRow* widthRow() const { return width_; }
    DeferredDoubleSliderRow* heightRow() const { return height_; }
    DeferredDoubleSliderRow* zoomRow() const { return zoom_; }
    QWidget* enhanceRows() const { return enhanceRows_; }
    DeferredDoubleSliderRow* borderRow() const { return border_; }
    DeferredFloatSliderRow* shadowRow() const { return shadow_; }
    QPushButton* resetButton() const { return reset_; }

  private:
    InspectorCardContext& context_;
    InspectorToggleRow* toggle_ = nullptr;
    QWidget* rows_ = nullptr;
    InspectorPickerRow* position_ = nullptr;
    InspectorPickerRow* shape_ = nullptr;
    DeferredDoubleSliderRow* roundness_ = nullptr;
    InspectorToggleRow* mirror_ = nullptr;
    DeferredDoubleSliderRow* size_ = nullptr;
    DeferredDoubleSliderRow* width_ = nullptr;
    DeferredDoubleSliderRow* height_ = nullptr;
    DeferredDoubleSliderRow* offsetX_ = nullptr;
    DeferredDoubleSliderRow* offsetY_ = nullptr;
    DeferredDoubleSliderRow* zoom_ = nullptr;
    InspectorToggleRow* enhance_ = nullptr;
    QWidget* enhanceRows_ = nullptr;
    QList<DeferredFloatSliderRow*> enhancement_;
    InspectorToggleRow* frame_ = nullptr;
    DeferredDoubleSliderRow* border_ = nullptr;
    InspectorToggleRow* shadowToggle_ = nullptr;
    DeferredFloatSliderRow* shadow_ = nullptr;
    QPushButton* reset_ = nullptr;
};

}  // namespace quillorbit
