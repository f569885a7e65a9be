#pragma once

#include "model/ChapterMarker.h"
#include "ui/inspector/rows/InspectorKeyedRows.h"

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

namespace quillorbit {

class EditorVM;
class InspectorTimeField;

// One chapter marker's line: its time, its title and a remove button. Reads the marker with the
// row's identifier from the project (the copy the row was made with when it is gone) and writes
// through EditorVM::updateChapter, without an undo step. The title is stored as typed on every
// keystroke and trimmed when the field is left.
class ChapterRow : public InspectorItemRow {
  public:
    ChapterRow(EditorVM& editor, const ChapterMarker& marker, QWidget* parent = nullptr);
    void refresh() override;
    // Stores what was typed into the fields since they were last committed, as leaving them
    // does: the typed time, the trimmed title.
    void commitTyped();

    InspectorTimeField* timeField() const { return time_; }
    QLineEdit* titleField() const { return title_; }
    QToolButton* removeButton() const { return remove_; }

  private:
    ChapterMarker current() const;
    void write(const std::function<void(ChapterMarker&)>& change, bool trimTitle = true);
    void finishTitle();

    EditorVM& editor_;
    ChapterMarker captured_;
    // What the row shows; a refresh with the same item changes nothing.
    std::optional<ChapterMarker> shown_;
    InspectorTimeField* time_ = nullptr;
    QLineEdit* title_ = nullptr;
    QToolButton* remove_ = nullptr;
};

}  // namespace quillorbit
