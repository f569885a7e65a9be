#pragma once

#include "editor/ProductionReadiness.h"
#include "ui/common/RoundedPanel.h"

#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace quillorbit {

class CapsuleChip;
class EditorVM;

// The first element of the smart list: the eight finishing checks as chips, the count of those
// already met, and "Apply Smart Finish", which runs the editor's finish as one undo step, keeps
// its summary for as long as the panel lives (mode switches and undo do not clear it) and
// reports the counts in the status line. Framed like the smart boxes: window background,
// 8-point corners, a 1-point separator outline. Main thread only.
class SmartFinishPanel : public RoundedPanel {
  public:
    SmartFinishPanel(EditorVM& editor, std::function<void(const QString&)> status,
                     QWidget* parent = nullptr);

    // Chips from the current checks; the footer from the summary of the last run, or the count.
    void refresh();

    const std::optional<ProductionFinishSummary>& finishSummary() const { return summary_; }
    // The eight chips in display order (row 1 then row 2).
    const QList<CapsuleChip*>& chips() const { return chips_; }
    QPushButton* applyButton() const { return apply_; }
    QLabel* footerLabel() const { return footer_; }
    // The footer's whole text (the label may show it cut to two lines).
    const QString& footerText() const { return footerText_; }

  private:
    void apply();

    EditorVM& editor_;
    std::function<void(const QString&)> status_;
    std::optional<ProductionFinishSummary> summary_;
    QList<CapsuleChip*> chips_;
    QPushButton* apply_ = nullptr;
    QLabel* footer_ = nullptr;
    QString footerText_;
};

}  // namespace quillorbit
