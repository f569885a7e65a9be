#pragma once

#include "ui/tools/ManualZoomMath.h"

#include "ui/tools/SliderRowIndex.h"
#include "ui/tools/ToolPanel.h"

#include <optional>

class QLabel;
class QPushButton;

namespace quillorbit {

class DeferredDoubleSliderRow;
class EditorVM;
struct ZoomSegment;

// The manual zoom tool's panel: "Auto Detect" regenerates the click-driven zooms, "Add At
// Playhead" adds a manual zoom from the panel's five values, and the section of the zoom
// selected on the timeline edits its timing and focus. Every change goes through the editor,
// one undo step per slider release.
class ManualZoomTool : public ToolPanel {
    Q_OBJECT

  public:
    explicit ManualZoomTool(EditorVM& editor, QWidget* parent = nullptr);

    // Each visit starts the new zoom's values over (centre 0.5, 0.5, size 0.25, 1.5 s).
    void beginVisit() override;

    // The new zoom's values: centre and size as fractions, and its length in seconds.
    const ZoomFractions& newZoom() const { return newZoom_; }
    double newZoomLength() const { return duration_; }

    QPushButton* autoDetectButton() const { return autoDetect_; }
    QPushButton* addButton() const { return add_; }
    QWidget* selectedSection() const { return selectedSection_; }
    QLabel* selectedTitle() const { return selectedTitle_; }
    // The rows by section ("selected" or "new") and title.
    DeferredDoubleSliderRow* row(const QString& section, const QString& title) const;
    void deleteSelected();

  private:
    static constexpr double kNewZoomLength = 1.5;

    std::optional<ZoomSegment> selectedSegment() const;
    double clipScale() const;
    void addZoomAtPlayhead();
    void writeFocus(void (*set)(ZoomFractions&, double), double value);
    void writeTiming(bool start, double value);
    void refresh();

    EditorVM& editor_;
    ZoomFractions newZoom_;
    double duration_ = kNewZoomLength;
    QPushButton* autoDetect_ = nullptr;
    QPushButton* add_ = nullptr;
    QWidget* selectedSection_ = nullptr;
    QLabel* selectedTitle_ = nullptr;
    SliderRowIndex rows_;
};

}  // namespace quillorbit
