#pragma once

#include "ui/inspector/InspectorCardControls.h"

#include <QList>

class QToolButton;

namespace quillorbit {

// The smart "Layouts" card: four buttons (Overlay, Camera, Screen, Split) that add a camera
// layout of that kind at the playhead, and a line saying where layouts show. In a project
// without a webcam recording a press adds nothing and says so.
class LayoutsControls : public InspectorCardControls {
  public:
    LayoutsControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);

    void refresh() override {}
    const QList<QToolButton*>& buttons() const { return buttons_; }

  private:
    QList<QToolButton*> buttons_;
};

}  // namespace quillorbit
