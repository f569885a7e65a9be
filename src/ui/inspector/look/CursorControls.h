#pragma once

#include "ui/inspector/InspectorCardControls.h"

namespace quillorbit {

class DeferredDoubleSliderRow;
class InspectorPickerRow;
class InspectorSoundRows;
class InspectorToggleRow;

// The advanced "Cursor" card: the cursor's scale, the automatic zoom level (a change
// regenerates the automatic zooms unless a manual zoom exists), the motion style, hiding when
// idle, high-resolution pictures, and the click sound with its source, file, volume and
// preview.
class CursorControls : public InspectorCardControls {
  public:
    CursorControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);

    void refresh() override;

    // The shared "Auto Zoom" row over the automatic zoom level.
    static DeferredDoubleSliderRow* autoZoomRow(InspectorCardContext& context);

    DeferredDoubleSliderRow* autoZoom() const { return autoZoom_; }
    InspectorPickerRow* motionPicker() const { return motion_; }
    InspectorToggleRow* clickSoundToggle() const { return clickSound_; }
    InspectorSoundRows* clickRows() const { return clickRows_; }

  private:
    DeferredDoubleSliderRow* scale_ = nullptr;
    DeferredDoubleSliderRow* autoZoom_ = nullptr;
    InspectorPickerRow* motion_ = nullptr;
    InspectorToggleRow* hideIdle_ = nullptr;
    InspectorToggleRow* highRes_ = nullptr;
    InspectorToggleRow* clickSound_ = nullptr;
    InspectorSoundRows* clickRows_ = nullptr;
};

}  // namespace quillorbit
