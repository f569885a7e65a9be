#pragma once

#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorKeyedRows.h"

#include <QList>

#include <memory>

class QLabel;
class QToolButton;

namespace quillorbit {

class OverlayRow;

// The "Visual Marks" card: four buttons that add a blur, highlight, spotlight or text overlay
// at the playhead, then one row per overlay in the stored order, or a caption without any.
// Writes no status text.
class VisualMarkControls : public InspectorCardControls {
  public:
    VisualMarkControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    // "Blur", "Highlight", "Spotlight", "Text", in this order.
    const QList<QToolButton*>& addButtons() const { return add_; }
    QLabel* emptyCaption() const { return rows_->emptyCaption(); }
    OverlayRow* row(const QUuid& id) const;
    const QList<QUuid>& rowOrder() const { return rows_->order(); }

  private:
    InspectorCardContext& context_;
    QList<QToolButton*> add_;
    std::unique_ptr<InspectorKeyedRows> rows_;
};

}  // namespace quillorbit
