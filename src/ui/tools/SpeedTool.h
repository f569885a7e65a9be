#pragma once

#include "model/EditAction.h"
#include "ui/tools/SpeedRange.h"

#include "ui/tools/SliderRowIndex.h"
#include "ui/tools/ToolPanel.h"

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillorbit {

class DeferredDoubleSliderRow;
class EditorVM;

// The speed tool's panel: a range (from the timeline's selection, around the playhead or the
// whole clip) and a multiplier applied to it as a speed change; the list of speed regions; and
// the section of the speed region selected on the timeline, whose times and multiplier it
// edits. Every change goes through the editor, one undo step per commit.
class SpeedTool : public ToolPanel {
    Q_OBJECT

  public:
    explicit SpeedTool(EditorVM& editor, QWidget* parent = nullptr);

    // Each visit takes the range from the timeline's selection (else the whole clip) and
    // starts the multiplier at 1.
    void beginVisit() override;

    const SpeedRange& range() const { return range_; }
    double multiplier() const { return multiplier_; }

    QPushButton* button(const QString& text) const;
    QPushButton* presetButton(bool segment, const QString& label) const;
    QWidget* selectedSection() const { return selectedSection_; }
    QWidget* regionsSection() const { return regionsSection_; }
    QLabel* speedLabel() const { return speedLabel_; }
    // The rows by section ("range", "speed", "selected") and title.
    DeferredDoubleSliderRow* row(const QString& section, const QString& title) const;
    // The listed regions as "range|multiplier" texts, in list order.
    QStringList listedRegions() const;
    void tapListedRegion(int index);
    void deleteListedRegion(int index);
    void deleteSelected();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::optional<EditAction> selectedSpeedAction() const;
    double clipDuration() const;
    void syncRangeFromSelectionOrPlayhead();
    void applySpeed();
    void setMultiplier(double multiplier);
    void writeSegmentTiming(bool start, double value);
    void writeSegmentMultiplier(double value);
    void refresh();
    void rebuildRegions();

    EditorVM& editor_;
    SpeedRange range_;
    double multiplier_ = 1;
    QList<QPushButton*> headerButtons_;
    QList<QPushButton*> presets_;
    QList<QPushButton*> segmentPresets_;
    QWidget* selectedSection_ = nullptr;
    QWidget* regionsSection_ = nullptr;
    QVBoxLayout* regionsList_ = nullptr;
    QList<QWidget*> regionRows_;
    QLabel* speedLabel_ = nullptr;
    SliderRowIndex rows_;
};

}  // namespace quillorbit
