#pragma once

#include "ui/inspector/InspectorCardControls.h"

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace quillorbit {

class DeferredDoubleSliderRow;
class InspectorColorWell;
class InspectorPickerRow;
struct InspectorCardContext;

// The background of the recording: the type picker ("Background" in the advanced "Look" card,
// "Type" in the smart "Background" card), the colour for a solid background, the two colours
// and the angle of a gradient, and for a picture the image buttons ("Choose Image", "Use
// Desktop", the "History" menu of recent pictures) over the picture's file name. Rows of the
// other types are hidden and keep their values.
class BackgroundControls : public InspectorCardControls {
  public:
    BackgroundControls(QWidget* host, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    InspectorPickerRow* typePicker() const { return type_; }
    InspectorColorWell* colorWell() const { return color_; }
    InspectorColorWell* startWell() const { return start_; }
    InspectorColorWell* endWell() const { return end_; }
    DeferredDoubleSliderRow* angleRow() const { return angle_; }
    QWidget* imageButtons() const { return imageButtons_; }
    QPushButton* chooseImageButton() const { return chooseImage_; }
    QPushButton* useDesktopButton() const { return useDesktop_; }
    QToolButton* historyButton() const { return history_; }
    QLabel* fileName() const { return fileName_; }

  private:
    void rebuildHistory();

    InspectorCardContext& context_;
    InspectorPickerRow* type_ = nullptr;
    InspectorColorWell* color_ = nullptr;
    InspectorColorWell* start_ = nullptr;
    InspectorColorWell* end_ = nullptr;
    DeferredDoubleSliderRow* angle_ = nullptr;
    QWidget* imageButtons_ = nullptr;
    QPushButton* chooseImage_ = nullptr;
    QPushButton* useDesktop_ = nullptr;
    QToolButton* history_ = nullptr;
    QMenu* historyMenu_ = nullptr;
    QLabel* fileName_ = nullptr;
};

}  // namespace quillorbit
