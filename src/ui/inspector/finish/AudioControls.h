#pragma once

#include "model/StylePreset.h"
#include "ui/inspector/InspectorCardControls.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace quillorbit {

class DeferredDoubleSliderRow;
class DeferredFloatSliderRow;
class InspectorBindings;

// The advanced "Audio" card: screen and microphone volume, the microphone clean-up applied on
// export, and the background music with its volume, loop, fades and ducking. Rows that need a
// microphone track are disabled without one (and show their stored values); the music block
// exists while music is chosen. Writes no status text.
class AudioControls : public InspectorCardControls {
  public:
    AudioControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    // The open panel over audio and video files; a chosen file becomes the music (one undo
    // step). Writes no status.
    static void chooseMusic(InspectorCardContext& context, QWidget* parent);
    // The microphone clean-up controls both cards share.
    static QCheckBox* noiseReductionToggle(InspectorBindings& bindings, QWidget* parent);
    static DeferredFloatSliderRow* noiseGateRow(InspectorBindings& bindings, QWidget* parent);

    DeferredFloatSliderRow* screenVolumeRow() const { return screen_; }
    DeferredFloatSliderRow* micVolumeRow() const { return mic_; }
    QLabel* noMicrophoneCaption() const { return noMic_; }
    QCheckBox* noiseReductionToggle() const { return reduction_; }
    DeferredFloatSliderRow* noiseGateRow() const { return gate_; }
    QLabel* gateCaption() const { return gateCaption_; }
    QPushButton* addMusicButton() const { return addMusic_; }
    QWidget* musicBlock() const { return music_; }
    QLabel* musicFileName() const { return musicName_; }
    QToolButton* removeMusicButton() const { return removeMusic_; }
    DeferredFloatSliderRow* musicVolumeRow() const { return musicVolume_; }
    QCheckBox* loopToggle() const { return loop_; }
    DeferredDoubleSliderRow* fadeInRow() const { return fadeIn_; }
    DeferredDoubleSliderRow* fadeOutRow() const { return fadeOut_; }
    QCheckBox* duckingToggle() const { return ducking_; }
    DeferredFloatSliderRow* duckVolumeRow() const { return duckVolume_; }
    QLabel* duckingHint() const { return duckHint_; }

  private:
    DeferredDoubleSliderRow* fadeRow(const QString& label, double StylePreset::*field,
                                     QWidget* parent);

    InspectorCardContext& context_;
    DeferredFloatSliderRow* screen_ = nullptr;
    DeferredFloatSliderRow* mic_ = nullptr;
    QLabel* noMic_ = nullptr;
    QCheckBox* reduction_ = nullptr;
    DeferredFloatSliderRow* gate_ = nullptr;
    QLabel* gateCaption_ = nullptr;
    QPushButton* addMusic_ = nullptr;
    QWidget* music_ = nullptr;
    QLabel* musicName_ = nullptr;
    QToolButton* removeMusic_ = nullptr;
    DeferredFloatSliderRow* musicVolume_ = nullptr;
    QCheckBox* loop_ = nullptr;
    DeferredDoubleSliderRow* fadeIn_ = nullptr;
    DeferredDoubleSliderRow* fadeOut_ = nullptr;
    QCheckBox* ducking_ = nullptr;
    DeferredFloatSliderRow* duckVolume_ = nullptr;
    QLabel* duckHint_ = nullptr;
};

}  // namespace quillorbit
