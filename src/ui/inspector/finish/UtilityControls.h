#pragma once

#include "ui/inspector/InspectorCardControls.h"

class QPushButton;

namespace quillorbit {

// The advanced "Utilities" card: the frame under the playhead saved as a PNG file, and the
// recording's raw files copied into a folder, through the editor's actions (the same ones as
// the menu's and the palette's). Both run in the background; while one runs its button is
// disabled. What the card started, the panel's status line shows, in the card's words: the
// running line, then "Frame saved." or "Raw assets exported." (or the failure's text).
class UtilityControls : public InspectorCardControls {
  public:
    UtilityControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    QPushButton* saveFrameButton() const { return saveFrame_; }
    QPushButton* rawAssetsButton() const { return rawAssets_; }

  private:
    InspectorCardContext& context_;
    QPushButton* saveFrame_ = nullptr;
    QPushButton* rawAssets_ = nullptr;
};

}  // namespace quillorbit
