#pragma once

#include "ui/inspector/InspectorCardControls.h"

class QPushButton;

namespace quillorbit {

// The story buttons of the smart "Story & Brand" card: "Intro/Outro" (the story-card action,
// shared with the advanced "Auto Cards") and "Section" (a section card at the playhead).
class StoryCardControls : public InspectorCardControls {
  public:
    StoryCardControls(InspectorSectionCard& card, InspectorCardContext& context);
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
    void refresh() override {}

    // Generated intro and outro cards, the count of all cards in the status line.
    static void prepareStoryCards(InspectorCardContext& context);

    QPushButton* introOutroButton() const { return introOutro_; }
    QPushButton* sectionButton() const { return section_; }

  private:
    QPushButton* introOutro_ = nullptr;
    QPushButton* section_ = nullptr;
};

}  // namespace quillorbit
