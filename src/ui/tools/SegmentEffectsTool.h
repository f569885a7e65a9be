#pragma once

#include "model/EffectSegment.h"
#include "model/EffectSegmentPreset.h"
#include "ui/tools/ToolPanel.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace quillorbit {

class DeferredFloatSliderRow;
class EditorVM;

// The segment effects tool's panel: "Add Segment" adds an effect segment from the chosen preset
// over the timeline's range (or five seconds from the playhead), and the controls of the effect
// segment selected on the timeline edit its name, times, nine overrides and three volumes. Every
// commit (a picker choice, a toggle, a slider release, a finished text edit) is one undo step;
// the name is a draft until its edit finishes.
class SegmentEffectsTool : public ToolPanel {
    Q_OBJECT

  public:
    SegmentEffectsTool(EditorVM& editor, EffectSegmentPreset preset, QWidget* parent = nullptr);

    // Each visit starts again from the preset the panel was made with; the selected segment's
    // fields show what is stored.
    void beginVisit() override;

    EffectSegmentPreset selectedPreset() const { return preset_; }
    QComboBox* presetPicker() const { return presetPicker_; }
    QPushButton* addButton() const { return add_; }
    QLabel* descriptionLabel() const { return description_; }
    QLabel* hintLabel() const { return hint_; }
    QWidget* controls() const { return controls_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* startField() const { return start_; }
    QLineEdit* endField() const { return end_; }
    QComboBox* overridePicker(const QString& title) const;
    QCheckBox* volumeToggle(int column) const { return volumeToggles_.value(column); }
    DeferredFloatSliderRow* volumeRow(int column) const { return volumeRows_.value(column); }
    void removeSelected();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layOutOverrides(int columns);
    std::optional<EffectSegment> selectedSegment() const;
    void addSegment();
    void write(const std::function<void(EffectSegment&)>& change);
    void commitTime(QLineEdit* field, bool start);
    void refresh();
    void showPreset(EffectSegmentPreset preset);

    EditorVM& editor_;
    const EffectSegmentPreset firstPreset_;
    EffectSegmentPreset preset_;
    QComboBox* presetPicker_ = nullptr;
    QPushButton* add_ = nullptr;
    QLabel* description_ = nullptr;
    QStackedLayout* faces_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* controls_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* end_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QList<QWidget*> overrideCells_;
    int overrideColumns_ = 0;
    QList<QComboBox*> overridePickers_;
    QList<QCheckBox*> volumeToggles_;
    QList<DeferredFloatSliderRow*> volumeRows_;
    // The segment the fields were last filled from; another one refills them.
    std::optional<QUuid> shownSegment_;
};

}  // namespace quillorbit
