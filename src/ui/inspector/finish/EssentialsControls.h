#pragma once

#include "ui/inspector/InspectorCardControls.h"

#include <QList>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quillorbit {

class BusyBar;

// The smart "Essentials" card: switches for captions, key badges and the webcam, each a framed
// row with its symbol, title and a subtitle saying what the recording offers, disabled while
// the recording lacks what it needs; then "Transcript" (the caption editor) and "Generate"
// (the editor's caption generation, a small busy indicator while it runs).
class EssentialsControls : public InspectorCardControls {
  public:
    struct SwitchRow {
        QWidget* frame = nullptr;
        QLabel* subtitle = nullptr;
        QCheckBox* toggle = nullptr;
    };

    EssentialsControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);

    void refresh() override;

    // Captions, Keyboard, Webcam.
    const QList<SwitchRow>& switches() const { return switches_; }
    QPushButton* transcriptButton() const { return transcript_; }
    QPushButton* generateButton() const { return generate_; }
    BusyBar* busyIndicator() const { return busy_; }

  private:
    InspectorCardContext& context_;
    QList<SwitchRow> switches_;
    QPushButton* transcript_ = nullptr;
    QPushButton* generate_ = nullptr;
    BusyBar* busy_ = nullptr;
};

}  // namespace quillorbit
