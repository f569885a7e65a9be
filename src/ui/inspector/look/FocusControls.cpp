/*
 * Builds the card's rows for cursor, zoom and input sound settings and keeps them in step with the
 * editor. The constructor creates the rows first, then adds them to the card's column in display
 * order, and ends with refresh(), which loads the current values. The setting rows read and write
 * the style through the context's bindings, while the two buttons call the editor directly. The
 * context is kept by reference and must outlive the controls.
 */
#include "ui/inspector/look/FocusControls.h"

#include "editor/EditorVM.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/finish/InspectorActionTexts.h"
#include "ui/inspector/look/CursorControls.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorSoundRows.h"
#include "ui/inspector/rows/InspectorToggleRow.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

FocusControls::FocusControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context) {
    InspectorBindings& b = context.bindings;
    autoZoom_ = CursorControls::autoZoomRow(context);
    detect_ = new QPushButton(Symbols::icon(QStringLiteral("wand.and.stars")),
                              QStringLiteral("Auto Detect Zooms"));
    // The button is also the connection's context object, so the connection ends with it. The
    // lambda captures this, so the controls must live as long as the button can be pressed.
    QObject::connect(detect_, &QPushButton::clicked, detect_, [this] {
        const bool regenerated = context_.editor.regenerateAutomaticZooms(true);
        // The flag only picks the wording: a status is shown whatever the detection returned.
        context_.status(InspectorActionTexts::zoomsDetected(regenerated));
    });
    scale_ =
        InspectorValueRow::styleGeometry(b, QStringLiteral("Cursor"), &StylePreset::cursorScale,
                                         0.5, 3, QStringLiteral("x"), nullptr);
    hideIdle_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Hide idle cursor"),
                                            &StylePreset::hideStaticCursor);
    clickSound_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Click sound"),
                                              &StylePreset::clickSoundEnabled);
    clickRows_ = new InspectorSoundRows(InspectorSoundRows::Kind::click, context,
                                        card.content()->parentWidget());
    keySound_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Keypress sound"),
                                            &StylePreset::keyboardSoundEnabled);
    singleKeys_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Single keys"),
                                              &StylePreset::shortcutBadgeShowSingleKeys);
    keyRows_ = new InspectorSoundRows(InspectorSoundRows::Kind::keyboard, context,
                                      card.content()->parentWidget());
    addZoom_ = new QPushButton(Symbols::icon(QStringLiteral("plus.magnifyingglass")),
                               QStringLiteral("Add Zoom Here"));
    // The playhead is read when the button is pressed.
    QObject::connect(addZoom_, &QPushButton::clicked, addZoom_,
                     [this] { context_.editor.addZoomSegment(context_.editor.playheadTime()); });
    QVBoxLayout* column = card.content();
    for (QWidget* row :
         std::initializer_list<QWidget*>{autoZoom_, detect_, scale_, hideIdle_, clickSound_,
                                         clickRows_, keySound_, singleKeys_, keyRows_, addZoom_}) {
        // Buttons keep their natural width at the left edge; an empty alignment lets the other
        // rows fill the column's width.
        const bool button = row == detect_ || row == addZoom_;
        column->addWidget(row, 0, button ? Qt::AlignLeft : Qt::Alignment());
    }
    // This must follow the layout loop: refresh() may call setVisible(true), which on a widget
    // still without a parent would open a separate window.
    refresh();
}

std::unique_ptr<InspectorCardControls> FocusControls::make(InspectorSectionCard& card,
                                                           InspectorCardContext& context) {
    return std::make_unique<FocusControls>(card, context);
}

// The two buttons hold no value, so they are not refreshed here.
void FocusControls::refresh() {
    autoZoom_->refresh();
    scale_->refresh();
    hideIdle_->refresh();
    clickSound_->refresh();
    clickRows_->refresh();
    keySound_->refresh();
    singleKeys_->refresh();
    // Visibility is decided on each refresh, and hiding the row leaves its style value as it was.
    singleKeys_->setVisible(context_.editor.hasKeyboardEvents());
    keyRows_->refresh();
}

}  // namespace quillorbit
