/*
 * Assembles the cursor rows in one column, each reading and writing through the inspector bindings
 * or, for the click sound details, through the context. The object itself stores no context, only
 * the rows, and refresh() passes the call on to each of them. The auto zoom row is built by a
 * static method, so it can be made without this card.
 */
#include "ui/inspector/look/CursorControls.h"

#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorPickerRow.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorSoundRows.h"
#include "ui/inspector/rows/InspectorToggleRow.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QVBoxLayout>

namespace quillorbit {

CursorControls::CursorControls(InspectorSectionCard& card, InspectorCardContext& context) {
    InspectorBindings& b = context.bindings;
    scale_ = InspectorValueRow::styleGeometry(b, QStringLiteral("Scale"), &StylePreset::cursorScale,
                                              0.5, 3, QStringLiteral("x"), nullptr);
    autoZoom_ = autoZoomRow(context);
    // The picker works with plain ints, so the enum is cast on the way in and back again on the
    // way out. The option values must therefore be valid CursorMovementStyle values.
    motion_ = new InspectorPickerRow(
        QStringLiteral("Motion"), OverlayOptionLabels::cursorStyles(),
        [&b] { return static_cast<int>(b.style(&StylePreset::cursorStyle)); },
        [&b](int v) {
            b.setStyle(&StylePreset::cursorStyle, static_cast<CursorMovementStyle>(v));
        });
    hideIdle_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Hide when idle"),
                                            &StylePreset::hideStaticCursor);
    highRes_ = InspectorToggleRow::ofStyle(b, QStringLiteral("High-res cursor"),
                                           &StylePreset::useHighResCursors);
    clickSound_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Click sound"),
                                              &StylePreset::clickSoundEnabled);
    // This row gets its parent at once, the widget that holds the card's layout, whereas the rows
    // above receive theirs when they are added below.
    clickRows_ = new InspectorSoundRows(InspectorSoundRows::Kind::click, context,
                                        card.content()->parentWidget());
    for (QWidget* row : std::initializer_list<QWidget*>{scale_, autoZoom_, motion_, hideIdle_,
                                                        highRes_, clickSound_, clickRows_}) {
        card.content()->addWidget(row);
    }
    // Runs only after all seven rows exist, because refresh() calls each without a null check.
    refresh();
}

std::unique_ptr<InspectorCardControls> CursorControls::make(InspectorSectionCard& card,
                                                            InspectorCardContext& context) {
    return std::make_unique<CursorControls>(card, context);
}

// Returns a row without a parent, so the caller has to put it into a layout or otherwise take
// ownership. The lambdas refer to the bindings object itself, not to the local name, and stay
// valid after the return for as long as the bindings live.
DeferredDoubleSliderRow* CursorControls::autoZoomRow(InspectorCardContext& context) {
    InspectorBindings& b = context.bindings;
    return InspectorValueRow::ofGeometry(
        QStringLiteral("Auto Zoom"), [&b] { return b.autoZoomScale(); },
        [&b](double v) { b.setAutoZoomScale(v); }, 1.05, 2.4, QStringLiteral("x"), nullptr);
}

void CursorControls::refresh() {
    scale_->refresh();
    autoZoom_->refresh();
    motion_->refresh();
    hideIdle_->refresh();
    highRes_->refresh();
    clickSound_->refresh();
    // Refreshed whether the click sound is on or off; nothing here hides these rows with the
    // toggle.
    clickRows_->refresh();
}

}  // namespace quillorbit
