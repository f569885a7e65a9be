#pragma once

#include "ui/inspector/InspectorCardControls.h"

class QPushButton;

namespace quillorbit {

// The advanced "Utilities" card: the frame under the playhead saved as a PNG file, and the
// recording's raw files copied into a folder. The copy runs off the main thread; the status
// line says it is running, then how it ended, and the button waits for it.
class UtilityControls : public InspectorCardControls {
  public:
    UtilityControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override {}

    QPushButton* saveFrameButton() const { return saveFrame_; }
    QPushButton* rawAssetsButton() const { return rawAssets_; }

  private:
    void saveFrame();
    void exportRawAssets();

    InspectorSectionCard& card_;
    InspectorCardContext& context_;
    QPushButton* saveFrame_ = nullptr;
    QPushButton* rawAssets_ = nullptr;
};

}  // namespace quillorbit
