/*
 * Builds the watermark switch and, in a separate container, the rows that depend on it. User edits
 * go to the project's style through the bindings, and refresh() carries the style back into the
 * widgets without those updates counting as edits. Text input also passes through a typing step,
 * shared by the keystrokes of one edit and finished when the field is left.
 */
#include "ui/inspector/look/WatermarkControls.h"

#include "editor/EditorVM.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillorbit {

WatermarkControls::WatermarkControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context), typing_(context.editor) {
    // The lambdas below capture this reference, which stands for the context's own bindings
    // object, so they stay valid after the constructor as long as the context does.
    InspectorBindings& b = context.bindings;
    block_ = new QWidget(&card);
    auto* column = new QVBoxLayout(block_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    enabled_ = new QCheckBox(QStringLiteral("Brand watermark"), block_);
    // toggled also fires when code changes the box, which is why refresh() sets it through
    // quietly().
    QObject::connect(enabled_, &QCheckBox::toggled, block_,
                     [&b](bool on) { b.setStyle(&StylePreset::watermarkEnabled, on); });
    column->addWidget(enabled_);

    // The dependent rows share one parent, so a single setVisible() call shows or hides them
    // together.
    details_ = new QWidget(block_);
    auto* rows = new QVBoxLayout(details_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    text_ = new QLineEdit(details_);
    text_->setPlaceholderText(QStringLiteral("Watermark text"));
    // textEdited fires for user input only, so text set by refresh() is not written back as a new
    // edit.
    QObject::connect(text_, &QLineEdit::textEdited, details_, [this, &b](const QString& text) {
        b.typeInto(typing_, [&](RecordingProject& p) { p.style.watermarkText = text; });
    });
    // Sent on Return or when the field loses focus; without it, later typing would carry on with
    // the same step.
    QObject::connect(text_, &QLineEdit::editingFinished, details_, [this] { typing_.finish(); });
    rows->addWidget(text_);

    position_ = InspectorRowParts::picker(InspectorMarkTexts::watermarkPositions(), details_);
    // activated reports only the user's choices, not selections made by code.
    QObject::connect(position_, &QComboBox::activated, details_, [this, &b] {
        b.setStyle(&StylePreset::watermarkPosition,
                   InspectorRowParts::choice<WatermarkPosition>(position_));
    });
    rows->addLayout(InspectorRowParts::line(
        {InspectorRowParts::label(QStringLiteral("Position"), details_), position_, nullptr}));

    // The slider ends at 0.12, so it cannot fade the mark out entirely; the switch is what removes
    // it.
    opacity_ =
        InspectorValueRow::styleFloat(b, QStringLiteral("Opacity"), &StylePreset::watermarkOpacity,
                                      0.12f, 1.0f, QString(), details_);
    rows->addWidget(opacity_);
    scale_ =
        InspectorValueRow::styleGeometry(b, QStringLiteral("Scale"), &StylePreset::watermarkScale,
                                         0.7, 2.2, QStringLiteral("x"), details_);
    rows->addWidget(scale_);
    column->addWidget(details_);

    card.content()->addWidget(block_);
    refresh();
}

std::unique_ptr<InspectorCardControls> WatermarkControls::make(InspectorSectionCard& card,
                                                               InspectorCardContext& context) {
    return std::make_unique<WatermarkControls>(card, context);
}

// Hidden rows are brought up to date too, so they show the current values as soon as the switch
// turns on.
void WatermarkControls::refresh() {
    const StylePreset& style = context_.editor.project().style;
    quietly(enabled_, [&](QCheckBox* c) { c->setChecked(style.watermarkEnabled); });
    details_->setVisible(style.watermarkEnabled);
    InspectorRowParts::showText(text_, style.watermarkText);
    InspectorRowParts::showChoice(position_, style.watermarkPosition);
    opacity_->refresh();
    scale_->refresh();
}

}  // namespace quillorbit
