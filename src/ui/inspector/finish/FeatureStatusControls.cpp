/*
 * Shows a fixed set of status rows that describe what the recording and the environment offer. The
 * constructor builds empty frames, and refresh() gathers the inputs, lets SmartFeatureTable turn
 * them into row specs, and fills the rows by position. Wording and state come from that table;
 * only the colours for a state are chosen here. inputsOf() is static and public, so another card
 * can base its own rows on the same inputs.
 */
#include "ui/inspector/finish/FeatureStatusControls.h"

#include "editor/EditorVM.h"
#include "export/CloudShareService.h"
#include "ui/common/RoundedPanel.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/CapsuleChip.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillorbit {

FeatureStatusControls::FeatureStatusControls(InspectorSectionCard& card,
                                             InspectorCardContext& context)
    : context_(context) {
    QVBoxLayout* column = card.content();
    // The number of frames is fixed here, so a row added to the status table also needs a frame,
    // or refresh() will leave it out.
    for (int i = 0; i < 6; ++i) {
        auto* frame = new RoundedPanel(NamedColor::windowBackground, NamedColor::separator, 8);
        auto* line = new QHBoxLayout(frame);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(10);
        Row row;
        row.icon = new QLabel(frame);
        row.icon->setFixedWidth(22);
        // The symbol stays beside the title at the top, because the detail text may wrap and make
        // the row taller.
        row.icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        line->addWidget(row.icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(6);
        row.title = new QLabel(frame);
        Style::apply(row.title, TextStyle::subheadlineSemibold);
        row.chip = new CapsuleChip(QString(), frame);
        heading->addWidget(row.title);
        heading->addWidget(row.chip);
        heading->addStretch();
        row.detail = new QLabel(frame);
        Style::apply(row.detail, TextStyle::caption, NamedColor::secondary);
        row.detail->setWordWrap(true);
        texts->addLayout(heading);
        texts->addWidget(row.detail);
        line->addLayout(texts, 1);
        column->addWidget(frame);
        rows_.append(row);
    }
    refresh();
}

std::unique_ptr<InspectorCardControls> FeatureStatusControls::make(InspectorSectionCard& card,
                                                                   InspectorCardContext& context) {
    return std::make_unique<FeatureStatusControls>(card, context);
}

// The file checks only ask whether a reference is set in the project; they do not look at the
// disk. A captions reference to a deleted file therefore still counts as present.
SmartFeatureInputs FeatureStatusControls::inputsOf(const EditorVM& editor) {
    const RecordingProject& p = editor.project();
    SmartFeatureInputs in;
    in.hasCaptionsFile = p.captionsFileURL.has_value();
    in.canGenerateCaptions = editor.canGenerateCaptions();
    in.hasKeyboardEvents = editor.hasKeyboardEvents();
    in.hasWebcamFile = p.webcamFileURL.has_value();
    in.hasMusic = p.style.backgroundMusicURL.has_value();
    in.uploadEndpoint = CloudShareService::Config::environment().uploadEndpoint;
    return in;
}

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// newly added state. A value outside the enum gives an invalid QColor.
QColor FeatureStatusControls::foreground(FeatureStatusState state) {
    switch (state) {
        case FeatureStatusState::ready:
            return Style::color(NamedColor::accent);
        case FeatureStatusState::available:
            return Style::color(NamedColor::green);
        case FeatureStatusState::missing:
            return Style::color(NamedColor::secondary);
        case FeatureStatusState::setupNeeded:
            return Style::color(NamedColor::orange);
    }
    return {};
}

QColor FeatureStatusControls::chipFill(FeatureStatusState state) {
    switch (state) {
        case FeatureStatusState::ready:
            return Style::color(NamedColor::accent, 0.14);
        case FeatureStatusState::available:
            return Style::color(NamedColor::green, 0.14);
        case FeatureStatusState::missing:
            return Style::color(NamedColor::controlBackground);
        case FeatureStatusState::setupNeeded:
            return Style::color(NamedColor::orange, 0.16);
    }
    return {};
}

void FeatureStatusControls::refresh() {
    const QList<FeatureStatusRowSpec> specs =
        SmartFeatureTable::statusRows(inputsOf(context_.editor));
    // The loop stops at the shorter list. With fewer specs than frames, the remaining rows keep
    // whatever they showed before.
    for (qsizetype i = 0; i < rows_.size() && i < specs.size(); ++i) {
        Row& row = rows_[i];
        const FeatureStatusRowSpec& spec = specs[i];
        // Kept in the row so that callers of rows() can read the state itself rather than infer it
        // from colours or text.
        row.state = spec.state;
        const QColor tint = foreground(spec.state);
        row.icon->setPixmap(Symbols::pixmap(spec.systemImage, 16, tint));
        row.title->setText(spec.title);
        row.chip->set(spec.chip, CapsuleChip::Mark::none, tint, chipFill(spec.state));
        row.detail->setText(spec.detail);
    }
}

}  // namespace quillorbit
