#pragma once

#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorTypingStep.h"

#include <memory>

class QLabel;
class QPushButton;

namespace quillorbit {

class ChapterListModel;
class ChapterListView;
class ChapterRow;
class EditorVM;
class InspectorGrowingText;

// The "Chapters & Notes" card: "Generate", "Add" and "Export" for the chapter markers, one row
// per marker in time order (or a caption without any), and the speaker notes, written on every
// keystroke with one undo step per text commit. The list makes rows only for the markers on
// screen, so a project with tens of thousands of markers opens and scrolls at once.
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
    QLabel* emptyCaption() const { return empty_; }
    InspectorGrowingText* notesEditor() const { return notes_; }
    ChapterListView* list() const { return list_; }
    // The row of the marker `id`, scrolled into view; nullptr for a marker not in the list.
    ChapterRow* row(const QUuid& id) const;
    // The markers' identifiers in the list's order.
    const QList<QUuid>& rowOrder() const;

  private:
    void exportChapters(QWidget* parent);

    InspectorCardContext& context_;
    InspectorTypingStep typing_;
    QPushButton* generate_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* export_ = nullptr;
    InspectorGrowingText* notes_ = nullptr;
    QLabel* empty_ = nullptr;
    ChapterListModel* model_ = nullptr;
    ChapterListView* list_ = nullptr;
};

}  // namespace quillorbit
