/*
 * Offers two buttons that add title cards through the editor and report the result in the status
 * line. The widgets belong to the card and mirror no project data, which is why refresh() has
 * nothing to do. prepareStoryCards() is static so that other controls can run the same action
 * without an instance.
 */
#include "ui/inspector/story/StoryCardControls.h"

#include "editor/EditorVM.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/story/InspectorMarkTexts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

StoryCardControls::StoryCardControls(InspectorSectionCard& card, InspectorCardContext& context) {
    introOutro_ = InspectorRowParts::button(QStringLiteral("Intro/Outro"),
                                            QStringLiteral("sparkles.tv"), &card);
    section_ = InspectorRowParts::button(QStringLiteral("Section"),
                                         QStringLiteral("text.rectangle"), &card);
    // Both handlers capture the context by reference and nothing of this object, so the context
    // has to outlive the card's buttons.
    QObject::connect(introOutro_, &QPushButton::clicked, &card,
                     [&context] { prepareStoryCards(context); });
    QObject::connect(section_, &QPushButton::clicked, &card, [&context] {
        context.editor.addTitleCard(TitleCardKind::section, context.editor.playheadTime());
        context.status(InspectorMarkTexts::sectionCardAdded());
    });
    card.content()->addLayout(InspectorRowParts::line({introOutro_, section_, nullptr}));
}

std::unique_ptr<InspectorCardControls> StoryCardControls::make(InspectorSectionCard& card,
                                                               InspectorCardContext& context) {
    return std::make_unique<StoryCardControls>(card, context);
}

// The cards are added while the argument is evaluated, so the status changes only after that call
// has returned.
void StoryCardControls::prepareStoryCards(InspectorCardContext& context) {
    context.status(InspectorMarkTexts::storyCardsPrepared(context.editor.addSmartTitleCards()));
}

}  // namespace quillorbit
