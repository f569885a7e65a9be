/*
 * Declares the controller for a card of webcam rows. It holds plain pointers that the constructor
 * fills and the card's widgets own, so what the accessors return is valid only while the card
 * exists.
 */
#pragma once

#include "ui/inspector/InspectorCardControls.h"

#include <QList>

namespace quillorbit {

class DeferredDoubleSliderRow;
class DeferredFloatSliderRow;
class InspectorToggleRow;

// The smart "Camera Polish" card: the webcam's enhancement (brightness, contrast, colour while
// on), frame, shadow, size and zoom.
class CameraPolishControls : public InspectorCardControls {
  public:
    CameraPolishControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);

    void refresh() override;

    InspectorToggleRow* enhanceToggle() const { return enhance_; }
    const QList<DeferredFloatSliderRow*>& enhancementRows() const { return enhancement_; }
    DeferredDoubleSliderRow* sizeRow() const { return size_; }

  private:
    // Kept by reference and read on each refresh(), so the context must outlive this object.
    InspectorCardContext& context_;
    InspectorToggleRow* enhance_ = nullptr;
    // Filled once in the constructor; refresh() changes the visibility of these rows, never the
    // list.
    QList<DeferredFloatSliderRow*> enhancement_;
    InspectorToggleRow* frame_ = nullptr;
    InspectorToggleRow* shadow_ = nullptr;
    DeferredDoubleSliderRow* size_ = nullptr;
    DeferredDoubleSliderRow* zoom_ = nullptr;
};

}  // namespace quillorbit
