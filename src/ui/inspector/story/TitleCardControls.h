#pragma once

#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorKeyedRows.h"

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace quillorbit {

class TitleCardRow;

// The title cards of the advanced "Title Cards & Brand" card: "Auto Cards" (the story-card
// action), the "Add Card" menu (Intro, Section, Outro at the playhead) and one row per title
// card in the list's order, or a caption without cards. The watermark block follows as its own
// group.
class TitleCardControls : public InspectorCardControls {
  public:
    TitleCardControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override;

    QPushButton* autoCardsButton() const { return autoCards_; }
    QToolButton* addCardButton() const { return addCard_; }
    QLabel* emptyCaption() const { return rows_->emptyCaption(); }
    TitleCardRow* row(const QUuid& id) const;
    const QList<QUuid>& rowOrder() const { return rows_->order(); }

  private:
    InspectorCardContext& context_;
    QPushButton* autoCards_ = nullptr;
    QToolButton* addCard_ = nullptr;
    std::unique_ptr<InspectorKeyedRows> rows_;
};

}  // namespace quillorbit
