#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillorbit {

class MicrophoneLevelMeter;
class SourcePickerModel;

// The third column of the recording setup sheet: the optional layers of the coming recording
// (microphone with its input, system audio, input monitoring, webcam with its camera, auto
// subtitles), the speaker notes and the sheet's message line.
class SetupLayersColumn : public QWidget {
  public:
    SetupLayersColumn(SourcePickerModel& model, QWidget* parent = nullptr);

    // Re-reads everything from the model and its recording controller.
    void refresh();

    QCheckBox* microphoneSwitch() const { return micSwitch_; }
    QCheckBox* systemAudioSwitch() const { return systemAudioSwitch_; }
    QCheckBox* webcamSwitch() const { return webcamSwitch_; }
    QCheckBox* subtitlesSwitch() const { return subtitlesSwitch_; }
    QComboBox* microphonePicker() const { return micPicker_; }
    QComboBox* cameraPicker() const { return cameraPicker_; }
    MicrophoneLevelMeter* levelMeter() const { return meter_; }
    QLabel* microphoneStatus() const { return micStatus_; }
    QLabel* messageLine() const { return message_; }
    QPushButton* requestInputMonitoringButton() const { return requestInput_; }

  private:
    QWidget* microphoneBlock();
    QWidget* inputMonitoringBlock();
    QWidget* webcamBlock();
    QWidget* speakerNotesBlock();
    void fillPicker(QComboBox* picker, bool microphones);

    SourcePickerModel& model_;
    QCheckBox* micSwitch_ = nullptr;
    QCheckBox* systemAudioSwitch_ = nullptr;
    QCheckBox* webcamSwitch_ = nullptr;
    QCheckBox* subtitlesSwitch_ = nullptr;
    QWidget* micDetails_ = nullptr;
    QComboBox* micPicker_ = nullptr;
    MicrophoneLevelMeter* meter_ = nullptr;
    QLabel* micStatus_ = nullptr;
    QLabel* inputWord_ = nullptr;
    QWidget* inputHelp_ = nullptr;
    QLabel* inputExplanation_ = nullptr;
    QPushButton* requestInput_ = nullptr;
    QWidget* cameraRow_ = nullptr;
    QComboBox* cameraPicker_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace quillorbit
