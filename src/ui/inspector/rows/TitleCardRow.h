#pragma once

#include "model/TitleCardSegment.h"
#include "ui/inspector/rows/InspectorKeyedRows.h"

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace quillorbit {

class DeferredFloatSliderRow;
class EditorVM;
class InspectorColorWell;
class InspectorGrowingText;
class InspectorTimeField;

// The editor row of one title card. Every field reads the card with the row's identifier from
// the project (the copy the row was made with when it is gone) and writes a changed copy
// through EditorVM::updateTitleCard, which repairs it; field edits take no undo step. Title and
// subtitle are stored as typed while the field is being edited and trimmed when it is left.
class TitleCardRow : public InspectorItemRow {
  public:
    TitleCardRow(EditorVM& editor, const TitleCardSegment& card, QWidget* parent = nullptr);
    void refresh() override;

    QComboBox* kindPicker() const { return kind_; }
    QComboBox* stylePicker() const { return style_; }
    QToolButton* removeButton() const { return remove_; }
    QLineEdit* titleField() const { return title_; }
    InspectorGrowingText* subtitleField() const { return subtitle_; }
    InspectorTimeField* startField() const { return start_; }
    InspectorTimeField* endField() const { return end_; }
    InspectorColorWell* accentWell() const { return accent_; }
    DeferredFloatSliderRow* backdropRow() const { return backdrop_; }

  private:
    TitleCardSegment current() const;
    void write(const std::function<void(TitleCardSegment&)>& change, bool trimTexts = true);

    EditorVM& editor_;
    TitleCardSegment captured_;
    // What the row shows; a refresh with the same item changes nothing.
    std::optional<TitleCardSegment> shown_;
    QComboBox* kind_ = nullptr;
    QComboBox* style_ = nullptr;
    QToolButton* remove_ = nullptr;
    QLineEdit* title_ = nullptr;
    InspectorGrowingText* subtitle_ = nullptr;
    InspectorTimeField* start_ = nullptr;
    InspectorTimeField* end_ = nullptr;
    InspectorColorWell* accent_ = nullptr;
    DeferredFloatSliderRow* backdrop_ = nullptr;
};

}  // namespace quillorbit
