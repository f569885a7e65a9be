/*
 * Lets the user add title cards and shows one row for each card the editor holds. Clicks and menu
 * choices change the editor only; the rows follow when refresh() passes the current ids to the
 * keyed rows, which call the factory given in the constructor to make a row for an id. The
 * automatic cards use the action of StoryCardControls, so both places report alike.
 */
#include "ui/inspector/story/TitleCardControls.h"

#include "editor/EditorVM.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/TitleCardRow.h"
#include "ui/inspector/story/StoryCardControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

TitleCardControls::TitleCardControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context) {
    EditorVM& editor = context.editor;
    autoCards_ = InspectorRowParts::button(QStringLiteral("Auto Cards"),
                                           QStringLiteral("sparkles.tv"), &card);
    QObject::connect(autoCards_, &QPushButton::clicked, &card,
                     [&context] { StoryCardControls::prepareStoryCards(context); });
    addCard_ = new QToolButton(&card);
    addCard_->setText(QStringLiteral("Add Card"));
    addCard_->setIcon(Symbols::icon(QStringLiteral("plus.rectangle.on.rectangle")));
    addCard_->setIconSize(QSize(14, 14));
    addCard_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A press opens the menu at once; the button has no click action of its own.
    addCard_->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the button is made the menu's parent to have it
    // deleted along.
    auto* menu = new QMenu(addCard_);
    for (const OptionLabel<TitleCardKind>& kind : InspectorMarkTexts::titleCardKinds()) {
        // Copied into the handler, which runs long after this loop has ended. The playhead is read
        // when the item is chosen, not when the menu is built.
        const TitleCardKind value = kind.value;
        menu->addAction(QString::fromLatin1(kind.label), &card,
                        [&editor, value] { editor.addTitleCard(value, editor.playheadTime()); });
    }
    addCard_->setMenu(menu);
    card.content()->addLayout(InspectorRowParts::line({autoCards_, addCard_, nullptr}));

    rows_ = std::make_unique<InspectorKeyedRows>(
        card.content(), &card,
        QStringLiteral("Add intro, outro, or lower-third section cards for finished videos."), 10,
        [&editor](const QUuid& id, QWidget* list) {
            // The list is held in a local so that both iterators belong to it and the card found
            // stays alive while the row is built. The id has to be that of a current card, as the
            // ids from refresh() are.
            const QList<TitleCardSegment> cards = editor.titleCards();
            const auto it = std::find_if(cards.cbegin(), cards.cend(),
                                         [&](const TitleCardSegment& c) { return c.id == id; });
            return new TitleCardRow(editor, *it, list);
        });
    refresh();
}

std::unique_ptr<InspectorCardControls> TitleCardControls::make(InspectorSectionCard& card,
                                                               InspectorCardContext& context) {
    return std::make_unique<TitleCardControls>(card, context);
}

// The cast is unchecked and relies on the factory above making TitleCardRow objects; change both
// together.
TitleCardRow* TitleCardControls::row(const QUuid& id) const {
    return static_cast<TitleCardRow*>(rows_->row(id));
}

void TitleCardControls::refresh() {
    QList<QUuid> ids;
    for (const TitleCardSegment& c : context_.editor.titleCards()) {
        ids << c.id;
    }
    rows_->sync(ids);
}

}  // namespace quillorbit
