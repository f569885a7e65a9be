#pragma once

#include "ui/tools/CutSelection.h"
#include "ui/tools/ToolPanel.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillorbit {

class CutListModel;
class CutListView;
class CutStrip;
class EditorVM;
struct EditAction;

// The cut tool's panel: its own strip on which a drag marks a range, "Cut Selection" to turn
// that range into a cut, and the list of cuts with their delete buttons. The strip writes the
// editor's selected range while dragging but never reads it back. Cuts are added and removed
// through the editor, one undo step each.
class CutTool : public ToolPanel {
    Q_OBJECT

  public:
    explicit CutTool(EditorVM& editor, QWidget* parent = nullptr);

    // Each visit starts with no selection on the strip; the editor's selected range stays.
    void beginVisit() override;

    const CutSelection& selection() const { return selection_; }
    CutStrip* strip() const { return strip_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* cutButton() const { return cut_; }
    QWidget* selectionRow() const { return selectionRow_; }
    QLabel* selectionLabel() const { return selectionLabel_; }
    QWidget* cutsSection() const { return cutsSection_; }
    CutListView* cutsList() const { return cutsList_; }
    // The range texts of the listed cuts, in list order.
    QStringList listedCuts() const;
    // Scrolls the cut `id` into view and returns its row (nullptr for a cut not listed).
    QWidget* row(const QUuid& id) const;
    // Presses the delete button of the listed cut at `index`.
    void deleteListedCut(int index);

  private:
    void handleDrag(double x, double width);
    void cutSelection();
    void resetSelection();
    void refreshSelection();
    void rebuildCuts();
    QWidget* makeRow(const EditAction& cut, QWidget* parent);

    EditorVM& editor_;
    CutSelection selection_;
    CutStrip* strip_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* cut_ = nullptr;
    QWidget* selectionRow_ = nullptr;
    QLabel* selectionLabel_ = nullptr;
    QWidget* cutsSection_ = nullptr;
    CutListModel* cutsModel_ = nullptr;
    CutListView* cutsList_ = nullptr;
};

}  // namespace quillorbit
