#pragma once

#include "ui/inspector/InspectorCardControls.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace quillorbit {

class DeferredFloatSliderRow;

// The smart "Cleanup" card: one-press filler-word removal, typing speed-up, chapter generation
// and music, and the microphone clean-up shared with the "Audio" card ("Reduce Mic Noise" sets
// the gate to -38 dB).
class CleanupControls : public InspectorCardControls {
  public:
    CleanupControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    QPushButton* cleanFillersButton() const { return fillers_; }
    QPushButton* typingButton() const { return typing_; }
    QPushButton* chaptersButton() const { return chapters_; }
    QPushButton* musicButton() const { return music_; }
    QCheckBox* noiseReductionToggle() const { return reduction_; }
    QPushButton* reduceNoiseButton() const { return reduce_; }
    DeferredFloatSliderRow* noiseGateRow() const { return gate_; }
    QLabel* noMicrophoneCaption() const { return noMic_; }

  private:
    InspectorCardContext& context_;
    QPushButton* fillers_ = nullptr;
    QPushButton* typing_ = nullptr;
    QPushButton* chapters_ = nullptr;
    QPushButton* music_ = nullptr;
    QCheckBox* reduction_ = nullptr;
    QPushButton* reduce_ = nullptr;
    DeferredFloatSliderRow* gate_ = nullptr;
    QLabel* noMic_ = nullptr;
};

}  // namespace quillorbit
