#pragma once

#include "ui/inspector/InspectorCardControls.h"

class QPushButton;

namespace quillorbit {

class DeferredDoubleSliderRow;
class InspectorSoundRows;
class InspectorToggleRow;

// The smart "Focus" card: the automatic zoom level, "Auto Detect Zooms" (replaces every zoom,
// manual ones too, with zooms from the cursor's presses), the cursor's scale and hiding, the
// click and keypress sounds, "Single keys" (with recorded key presses) and "Add Zoom Here"
// (a manual zoom at the playhead of the press).
class FocusControls : public InspectorCardControls {
  public:
    FocusControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);

    void refresh() override;

    DeferredDoubleSliderRow* autoZoom() const { return autoZoom_; }
    QPushButton* detectButton() const { return detect_; }
    InspectorToggleRow* clickSoundToggle() const { return clickSound_; }
    InspectorSoundRows* clickRows() const { return clickRows_; }
    InspectorToggleRow* keySoundToggle() const { return keySound_; }
    InspectorToggleRow* singleKeysToggle() const { return singleKeys_; }
    InspectorSoundRows* keyRows() const { return keyRows_; }
    QPushButton* addZoomButton() const { return addZoom_; }

  private:
    InspectorCardContext& context_;
    DeferredDoubleSliderRow* autoZoom_ = nullptr;
    QPushButton* detect_ = nullptr;
    DeferredDoubleSliderRow* scale_ = nullptr;
    InspectorToggleRow* hideIdle_ = nullptr;
    InspectorToggleRow* clickSound_ = nullptr;
    InspectorSoundRows* clickRows_ = nullptr;
    InspectorToggleRow* keySound_ = nullptr;
    InspectorToggleRow* singleKeys_ = nullptr;
    InspectorSoundRows* keyRows_ = nullptr;
    QPushButton* addZoom_ = nullptr;
};

}  // namespace quillorbit
