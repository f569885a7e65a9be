#pragma once

#include "ui/inspector/InspectorCardControls.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace quillorbit {

class BusyBar;
class DeferredDoubleSliderRow;
class DeferredFloatSliderRow;
class InspectorColorWell;
class InspectorPickerRow;
class InspectorSoundRows;
class InspectorToggleRow;

// The captions and keyboard-badge rows at the top of the advanced "Overlays" card: the
// subtitle switch with caption generation and the editor's caption status, the way into the
// transcript, the subtitles' look; the badge switch with the badges' place, style, size,
// opacity, hold time, single keys, custom colours, the keypress sound and "Speed Up Typing";
// and a notice when the recording has no key presses. Rows are hidden, not disabled, when
// their condition fails; hidden rows keep their values.
class CaptionBadgeControls : public InspectorCardControls {
  public:
    CaptionBadgeControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);

    void refresh() override;

    QCheckBox* subtitlesToggle() const { return subtitles_; }
    QToolButton* generateButton() const { return generate_; }
    BusyBar* busyIndicator() const { return busy_; }
    QLabel* captionStatus() const { return captionStatus_; }
    QPushButton* editTranscriptButton() const { return editTranscript_; }
    QWidget* subtitleRows() const { return subtitleRows_; }
    InspectorToggleRow* badgesToggle() const { return badges_; }
    QWidget* badgeRows() const { return badgeRows_; }
    QWidget* colorWells() const { return colorWells_; }
    InspectorColorWell* fillWell() const { return fill_; }
    InspectorColorWell* textWell() const { return text_; }
    InspectorToggleRow* keySoundToggle() const { return keySound_; }
    InspectorSoundRows* keySoundRows() const { return keyRows_; }
    QPushButton* speedUpTypingButton() const { return speedUp_; }
    QLabel* noKeysNotice() const { return noKeys_; }

  private:
    void speedUpTyping();

    InspectorCardContext& context_;
    QCheckBox* subtitles_ = nullptr;
    QToolButton* generate_ = nullptr;
    BusyBar* busy_ = nullptr;
    QLabel* captionStatus_ = nullptr;
    QPushButton* editTranscript_ = nullptr;
    QWidget* subtitleRows_ = nullptr;
    InspectorPickerRow* subtitlePosition_ = nullptr;
    DeferredDoubleSliderRow* subtitleSize_ = nullptr;
    DeferredFloatSliderRow* subtitleBackground_ = nullptr;
    InspectorToggleRow* badges_ = nullptr;
    QWidget* badgeRows_ = nullptr;
    InspectorPickerRow* badgePosition_ = nullptr;
    InspectorPickerRow* badgeStyle_ = nullptr;
    DeferredDoubleSliderRow* badgeSize_ = nullptr;
    DeferredFloatSliderRow* badgeOpacity_ = nullptr;
    DeferredDoubleSliderRow* badgeHold_ = nullptr;
    InspectorToggleRow* singleKeys_ = nullptr;
    InspectorToggleRow* customColors_ = nullptr;
    QWidget* colorWells_ = nullptr;
    InspectorColorWell* fill_ = nullptr;
    InspectorColorWell* text_ = nullptr;
    InspectorToggleRow* keySound_ = nullptr;
    InspectorSoundRows* keyRows_ = nullptr;
    QPushButton* speedUp_ = nullptr;
    QLabel* noKeys_ = nullptr;
};

}  // namespace quillorbit
