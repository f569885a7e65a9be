/*
 * Builds the widgets of the share page card and keeps them in step with the project's optional
 * share settings. The constructor lays out four line fields, one growing text and a colour well,
 * then fills them through refresh(). Data goes out through current(), which falls back to default
 * settings when the project has none, and comes back through write(), which changes one member and
 * stores the whole record. Each of the five texts has its own typing step in `steps_`, fed by
 * every edit and finished when editing ends. The colour well makes a fresh step for each pick
 * instead.
 */
#include "ui/inspector/finish/SharePageControls.h"

#include "editor/EditorVM.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorColorWell.h"
#include "ui/inspector/rows/InspectorGrowingText.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillorbit {

SharePageControls::SharePageControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context) {
    // The steps must exist before the fields below, because each field's handlers keep a reference
    // to its step. The steps are separate heap objects held until this object dies, so those
    // references stay valid.
    for (auto& step : steps_) {
        step = std::make_unique<InspectorTypingStep>(context.editor);
    }
    // The handlers below capture `this` with the card as their connection context, so they are
    // dropped when the card goes. This object must live as long as the card's fields can still
    // emit.
    QVBoxLayout* column = card.content();
    title_ = lineField(QStringLiteral("Page title"), &SharePageSettings::titleOverride, *steps_[0],
                       &card);
    column->addWidget(title_);
    creator_ =
        lineField(QStringLiteral("Creator"), &SharePageSettings::creatorName, *steps_[1], &card);
    column->addWidget(creator_);
    description_ = new InspectorGrowingText(28, &card);
    description_->setPlaceholderText(QStringLiteral("Description"));
    QObject::connect(description_, &InspectorGrowingText::edited, &card,
                     [this](const QString& text) {
                         write(*steps_[2], [&](SharePageSettings& s) { s.description = text; });
                     });
    QObject::connect(description_, &InspectorGrowingText::editingFinished, &card,
                     [this] { steps_[2]->finish(); });
    column->addWidget(description_);
    ctaLabel_ = lineField(QStringLiteral("CTA label"), &SharePageSettings::callToActionLabel,
                          *steps_[3], &card);
    ctaUrl_ = lineField(QStringLiteral("CTA URL"), &SharePageSettings::callToActionURL, *steps_[4],
                        &card);
    // Both call-to-action fields are made before this branch, so their accessors return real
    // widgets in either mode and only the layout differs.
    if (context.mode == InspectorMode::smart) {
        column->addLayout(InspectorRowParts::line({ctaLabel_, ctaUrl_}));
    } else {
        column->addWidget(ctaLabel_);
        column->addWidget(ctaUrl_);
    }
    // The well gets a function to read the colour rather than a colour, so each read reflects the
    // project at that moment.
    accent_ = new InspectorColorWell(
        [this] { return current().accentColor.toQColor(); },
        [this](const QColor& color) {
            // A pick is a commit of its own: one undo step.
            InspectorTypingStep step(context_.editor);
            const CodableColor stored = CodableColor::fromQColor(color);
            write(step, [&](SharePageSettings& s) { s.accentColor = stored; });
        },
        &card);
    column->addLayout(InspectorRowParts::line(
        {InspectorRowParts::label(QStringLiteral("Accent"), &card), accent_, nullptr}));
    // Comes last because refresh() uses all six widgets, which are null until created above.
    refresh();
}

std::unique_ptr<InspectorCardControls> SharePageControls::make(InspectorSectionCard& card,
                                                               InspectorCardContext& context) {
    return std::make_unique<SharePageControls>(card, context);
}

// A project without share settings yields defaults here and stays unchanged. Only write() stores a
// record, so showing the card never creates one.
SharePageSettings SharePageControls::current() const {
    return context_.editor.project().sharePageSettings.value_or(SharePageSettings());
}

void SharePageControls::write(InspectorTypingStep& step,
                              const std::function<void(SharePageSettings&)>& change) {
    // The record is read from the project passed in, not from what the widgets show, so an edit to
    // the creator leaves the other members as stored.
    context_.bindings.typeInto(step, [&](RecordingProject& p) {
        SharePageSettings settings = p.sharePageSettings.value_or(SharePageSettings());
        change(settings);
        p.sharePageSettings = settings;
    });
}

QLineEdit* SharePageControls::lineField(const QString& placeholder, Text field,
                                        InspectorTypingStep& step, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    // textEdited fires for the user's typing but not for setText(), so text set by the program
    // does not come back here as an edit.
    QObject::connect(edit, &QLineEdit::textEdited, parent,
                     [this, &step, field](const QString& text) {
                         // `field` is a pointer to member, which lets one handler serve all four
                         // line fields: for the creator, `s.*field` is `s.creatorName`.
                         write(step, [&](SharePageSettings& s) { s.*field = text; });
                     });
    QObject::connect(edit, &QLineEdit::editingFinished, parent, [&step] { step.finish(); });
    return edit;
}

void SharePageControls::refresh() {
    const SharePageSettings s = current();
    const std::pair<QLineEdit*, Text> lines[] = {{title_, &SharePageSettings::titleOverride},
                                                 {creator_, &SharePageSettings::creatorName},
                                                 {ctaLabel_, &SharePageSettings::callToActionLabel},
                                                 {ctaUrl_, &SharePageSettings::callToActionURL}};
    for (const auto& [edit, field] : lines) {
        InspectorRowParts::showText(edit, s.*field);
    }
    description_->showText(s.description);
    accent_->refresh();
}

}  // namespace quillorbit
