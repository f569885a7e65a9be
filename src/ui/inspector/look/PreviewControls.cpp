/*
 * Shows the editor's preview mode in a picker with an explanatory note below. A choice goes
 * straight to the editor, and the editor's change signal moves the picker when the mode changes
 * elsewhere. refresh() does the same on demand.
 */
#include "ui/inspector/look/PreviewControls.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/look/LookCardTexts.h"
#include "ui/inspector/rows/InspectorPickerRow.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillorbit {

std::unique_ptr<InspectorCardControls> PreviewControls::make(InspectorSectionCard& card,
                                                             InspectorCardContext& context) {
    auto c = std::make_unique<PreviewControls>();
    EditorVM& editor = context.editor;
    // Set before the refresh() call at the end, which reads the mode through this pointer.
    c->editor_ = &editor;
    c->mode = InspectorPickerRow::of<PreviewRenderMode>(
        QStringLiteral("Mode"), LookCardTexts::previewModes(),
        [&editor](PreviewRenderMode m) { editor.setPreviewRenderMode(m); }, &card);
    auto* note = new QLabel(LookCardTexts::previewNote(), &card);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    Style::apply(note, TextStyle::caption, NamedColor::secondary);
    card.content()->addWidget(c->mode);
    card.content()->addWidget(note);
    // The mode is not part of the project: follow it on its own signal.
    InspectorPickerRow* picker = c->mode;
    // Captures the picker and the editor rather than the controls object, and ends with the
    // picker, its context object. The picker selects by the enum's integer value.
    QObject::connect(&editor, &EditorVM::previewRenderModeChanged, picker, [picker, &editor] {
        picker->select(static_cast<int>(editor.previewRenderMode()));
    });
    c->refresh();
    return c;
}

void PreviewControls::refresh() {
    mode->select(static_cast<int>(editor_->previewRenderMode()));
}

}  // namespace quillorbit
