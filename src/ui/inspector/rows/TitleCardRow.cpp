/*
 * Builds the editing panel of one title card and keeps it in step with the project. A user's edit
 * goes through write(), which looks the card up by identifier, changes a copy and hands that to
 * the editor. In the other direction refresh() reads the card again and fills the widgets, unless
 * shown_ says they already show it. The widgets are made once, in the constructor, and the row
 * keeps no pending edits of its own.
 */
#include "ui/inspector/rows/TitleCardRow.h"

#include "editor/EditorVM.h"
#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorColorWell.h"
#include "ui/inspector/rows/InspectorGrowingText.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorTimeField.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillorbit {

TitleCardRow::TitleCardRow(EditorVM& editor, const TitleCardSegment& card, QWidget* parent)
    : InspectorItemRow(parent), editor_(editor), captured_(card) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* panel = InspectorRowParts::rowPanel(this);
    outer->addWidget(panel);
    // The cast is unchecked: it relies on rowPanel() giving the panel a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(panel->layout());

    kind_ = InspectorRowParts::picker(InspectorMarkTexts::titleCardKinds(), panel);
    kind_->setToolTip(QStringLiteral("Kind"));
    // QComboBox::activated comes from a user's choice only, so setting the picker in refresh()
    // does not write back to the project.
    connect(kind_, &QComboBox::activated, this, [this] {
        const auto kind = InspectorRowParts::choice<TitleCardKind>(kind_);
        write([kind](TitleCardSegment& c) { c.kind = kind; });
    });
    style_ = InspectorRowParts::picker(InspectorMarkTexts::titleCardStyles(), panel);
    style_->setToolTip(QStringLiteral("Style"));
    connect(style_, &QComboBox::activated, this, [this] {
        const auto style = InspectorRowParts::choice<TitleCardStyle>(style_);
        write([style](TitleCardSegment& c) { c.style = style; });
    });
    remove_ = InspectorRowParts::removeButton(QStringLiteral("trash"),
                                              QStringLiteral("Remove title card"), panel);
    connect(remove_, &QToolButton::clicked, this,
            [this] { editor_.removeTitleCard(captured_.id); });
    column->addLayout(InspectorRowParts::line({kind_, style_, nullptr, remove_}, 6));

    title_ = new QLineEdit(panel);
    title_->setPlaceholderText(QStringLiteral("Title"));
    // QLineEdit::textEdited is not emitted by setText(), so only typing gets here. Passing false
    // keeps the text as typed; trimming on each keystroke would take away the space after "My"
    // before the next word of "My title" is typed.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        write([&](TitleCardSegment& c) { c.title = text; }, false);
    });
    // The change is empty on purpose: write() runs with trimTexts at its default of true, so the
    // text already stored is trimmed once the field is left.
    connect(title_, &QLineEdit::editingFinished, this, [this] { write([](TitleCardSegment&) {}); });
    column->addWidget(title_);

    subtitle_ = new InspectorGrowingText(28, panel);
    subtitle_->setPlaceholderText(QStringLiteral("Subtitle"));
    connect(subtitle_, &InspectorGrowingText::edited, this, [this](const QString& text) {
        write([&](TitleCardSegment& c) { c.subtitle = text; }, false);
    });
    connect(subtitle_, &InspectorGrowingText::editingFinished, this,
            [this] { write([](TitleCardSegment&) {}); });
    column->addWidget(subtitle_);

    // The getter looks the card up on each call, so the field does not depend on the copy the row
    // was made with.
    start_ = new InspectorTimeField(
        [this] { return current().startTime; },
        [this](double v) { write([v](TitleCardSegment& c) { c.startTime = v; }); }, panel);
    end_ = new InspectorTimeField(
        [this] { return current().endTime; },
        [this](double v) { write([v](TitleCardSegment& c) { c.endTime = v; }); }, panel);
    column->addLayout(InspectorTimeField::startEndLine(start_, end_, panel));

    accent_ =
        new InspectorColorWell([this] { return current().accentColor.toQColor(); },
                               [this](const QColor& color) {
                                   const CodableColor stored = CodableColor::fromQColor(color);
                                   write([&](TitleCardSegment& c) { c.accentColor = stored; });
                               },
                               panel);
    column->addLayout(InspectorRowParts::line(
        {InspectorRowParts::label(QStringLiteral("Accent"), panel), accent_, nullptr}));

    backdrop_ = InspectorValueRow::ofFloat(
        QStringLiteral("Backdrop"), [this] { return current().backgroundOpacity; },
        [this](float v) { write([v](TitleCardSegment& c) { c.backgroundOpacity = v; }); }, 0.1f,
        0.95f, QString(), panel);
    column->addWidget(backdrop_);
    // shown_ is still empty here, so this first call fills every field. It has to come last
    // because refresh() uses all the widgets made above.
    refresh();
}

TitleCardSegment TitleCardRow::current() const {
    const QList<TitleCardSegment> cards = editor_.titleCards();
    const auto it = std::find_if(cards.cbegin(), cards.cend(),
                                 [&](const TitleCardSegment& c) { return c.id == captured_.id; });
    return it == cards.cend() ? captured_ : *it;
}

// Starts from the project's present card, not from what the row last showed, so changes made
// elsewhere to other fields are kept. The change runs before this returns, which is why callers
// may capture their arguments by reference.
void TitleCardRow::write(const std::function<void(TitleCardSegment&)>& change, bool trimTexts) {
    TitleCardSegment card = current();
    change(card);
    editor_.updateTitleCard(card, trimTexts);
    // Shown again on the next refresh, also when the repaired item did not change.
    shown_.reset();
}

void TitleCardRow::refresh() {
    const TitleCardSegment card = current();
    // An empty optional equals no card, so after write() has cleared shown_ the fields are filled
    // even when the card is the same as before.
    if (shown_ == card) {
        return;
    }
    shown_ = card;
    InspectorRowParts::showChoice(kind_, card.kind);
    InspectorRowParts::showChoice(style_, card.style);
    InspectorRowParts::showText(title_, card.title);
    subtitle_->showText(card.subtitle);
    start_->refresh();
    end_->refresh();
    accent_->refresh();
    backdrop_->refresh();
}

}  // namespace quillorbit
