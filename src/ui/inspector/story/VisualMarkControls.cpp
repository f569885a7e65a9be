/*
 * Adds overlays at the playhead and shows one row for each overlay in the editor. The buttons come
 * from the overlay type table and write to the editor without touching the rows. refresh() then
 * hands the overlay ids, in stored order, to the keyed rows, whose factory looks up the overlay
 * for an id and builds its row.
 */
#include "ui/inspector/story/VisualMarkControls.h"

#include "editor/EditorVM.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/OverlayRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

VisualMarkControls::VisualMarkControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context) {
    EditorVM& editor = context.editor;
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    for (const OptionLabel<OverlayType>& type : InspectorMarkTexts::overlayTypes()) {
        // Four to a line in the narrow column: bordered, with the text's own width only.
        auto* b = new QToolButton(&card);
        b->setText(QString::fromLatin1(type.label));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Captured by value because the click comes after the loop. The playhead time is read at
        // the click, so each overlay starts where the playhead then stands.
        const OverlayType value = type.value;
        QObject::connect(b, &QToolButton::clicked, &card,
                         [&editor, value] { editor.addOverlay(value, editor.playheadTime()); });
        buttons->addWidget(b);
        add_ << b;
    }
    card.content()->addLayout(buttons);

    rows_ = std::make_unique<InspectorKeyedRows>(
        card.content(), &card,
        QStringLiteral("Add blur, highlight, spotlight, or text overlays at the playhead."), 10,
        [&editor](const QUuid& id, QWidget* list) {
            // Precondition: the id names an overlay the editor still holds, since the result is
            // used directly. The local list keeps that overlay alive until the row is built.
            const QList<OverlayElement> overlays = editor.overlays();
            const auto it = std::find_if(overlays.cbegin(), overlays.cend(),
                                         [&](const OverlayElement& o) { return o.id == id; });
            return new OverlayRow(editor, *it, list);
        });
    // Needs rows_ to be set, so it stays at the end.
    refresh();
}

std::unique_ptr<InspectorCardControls> VisualMarkControls::make(InspectorSectionCard& card,
                                                                InspectorCardContext& context) {
    return std::make_unique<VisualMarkControls>(card, context);
}

// The static cast holds as long as the factory makes nothing but OverlayRow.
OverlayRow* VisualMarkControls::row(const QUuid& id) const {
    return static_cast<OverlayRow*>(rows_->row(id));
}

// Only ids are passed on, so a changed overlay with the same id looks unchanged to this call.
void VisualMarkControls::refresh() {
    QList<QUuid> ids;
    for (const OverlayElement& o : context_.editor.overlays()) {
        ids << o.id;
    }
    rows_->sync(ids);
}

}  // namespace quillorbit
