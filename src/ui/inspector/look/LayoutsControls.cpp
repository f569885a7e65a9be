/*
 * Builds a row of equally wide buttons, one for each entry of the layout button list, with a note
 * below. A press checks the project at that moment and then either adds a layout or only reports a
 * status. Nothing in the card mirrors project state, so there is nothing to refresh.
 */
#include "ui/inspector/look/LayoutsControls.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/finish/InspectorActionTexts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/story/OverlayOptionLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

LayoutsControls::LayoutsControls(InspectorSectionCard& card, InspectorCardContext& context) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (const LayoutButtonSpec& spec : OverlayOptionLabels::layoutButtons()) {
        auto* button = new QToolButton(row);
        button->setText(spec.title);
        button->setIcon(Symbols::icon(spec.systemImage));
        button->setIconSize(QSize(18, 18));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFont(Style::font(TextStyle::caption2Semibold));
        button->setMinimumHeight(52);
        // Ignoring the width hint, together with the equal stretch below, gives buttons of one
        // width whatever their titles. In a row 400 wide, four buttons with three gaps of 8 get
        // (400 - 24) / 4 = 94 each.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The spec is copied because the loop's reference is gone by the time of a press; the
        // context is held by reference and must outlive the buttons.
        QObject::connect(button, &QToolButton::clicked, button, [&context, spec] {
            // Without a webcam recording the editor adds nothing: say so instead.
            if (!context.editor.project().webcamFileURL) {
                context.status(InspectorActionTexts::noWebcamRecording());
                return;
            }
            context.editor.addCameraLayout(spec.mode);
            context.status(InspectorActionTexts::layoutAdded(spec.title));
        });
        line->addWidget(button, 1);
        buttons_.append(button);
    }
    card.content()->addWidget(row);
    auto* note =
        new QLabel(QStringLiteral("Layouts appear on the timeline and render in "
                                  "preview/export."));
    Style::apply(note, TextStyle::caption, NamedColor::secondary);
    note->setWordWrap(true);
    card.content()->addWidget(note);
}

std::unique_ptr<InspectorCardControls> LayoutsControls::make(InspectorSectionCard& card,
                                                             InspectorCardContext& context) {
    return std::make_unique<LayoutsControls>(card, context);
}

}  // namespace quillorbit
