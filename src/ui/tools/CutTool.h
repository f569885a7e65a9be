#pragma once

#include "ui/tools/CutSelection.h"
#include "ui/tools/ToolPanel.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillorbit {

class CutStrip;
class EditorVM;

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
    // The range texts of the listed cuts, in list order.
    QStringList listedCuts() const;
    // Presses the delete button of the listed cut at `index`.
    void deleteListedCut(int index);

  private:
    void handleDrag(double x, double width);
    void cutSelection();
    void resetSelection();
    void refreshSelection();
    void rebuildCuts();

    EditorVM& editor_;
    CutSelection selection_;
    CutStrip* strip_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* cut_ = nullptr;
    QWidget* selectionRow_ = nullptr;
    QLabel* selectionLabel_ = nullptr;
    QWidget* cutsSection_ = nullptr;
    QVBoxLayout* cutsList_ = nullptr;
    QList<QWidget*> cutRows_;
};

}  // namespace quillorbit
