#pragma once

#include "ui/inspector/InspectorCardControls.h"

class QLabel;
class QPushButton;

namespace quillorbit {

// The "Output" card of both modes: "Export" saves the project, then asks the editor window for
// its export sheet. A failed save is shown in the status line and the sheet still opens (it
// exports the project in memory). The smart card adds a caption under the button.
class OutputControls : public InspectorCardControls {
  public:
    OutputControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override {}

    QPushButton* exportButton() const { return export_; }
    // Null in the advanced mode.
    QLabel* caption() const { return caption_; }

  private:
    QPushButton* export_ = nullptr;
    QLabel* caption_ = nullptr;
};

}  // namespace quillorbit
