#pragma once

#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorKeyedRows.h"
#include "ui/inspector/rows/InspectorTypingStep.h"

#include <memory>

class QLabel;
class QPushButton;

namespace quillorbit {

class ChapterRow;
class EditorVM;
class InspectorGrowingText;

// The "Chapters & Notes" card: "Generate", "Add" and "Export" for the chapter markers, one row
// per marker in time order (or a caption without any), and the speaker notes, written on every
// keystroke with one undo step per text commit.
class ChapterNotesControls : public InspectorCardControls {
  public:
    ChapterNotesControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    // Replaces the chapters by generated ones as one undo step; returns how many were made.
    static int generateChapters(EditorVM& editor);

    QPushButton* generateButton() const { return generate_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* exportButton() const { return export_; }
    QLabel* emptyCaption() const { return rows_->emptyCaption(); }
    InspectorGrowingText* notesEditor() const { return notes_; }
    ChapterRow* row(const QUuid& id) const;
    const QList<QUuid>& rowOrder() const { return rows_->order(); }

  private:
    void exportChapters(QWidget* parent);

    InspectorCardContext& context_;
    InspectorTypingStep typing_;
    QPushButton* generate_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* export_ = nullptr;
    InspectorGrowingText* notes_ = nullptr;
    std::unique_ptr<InspectorKeyedRows> rows_;
};

}  // namespace quillorbit
