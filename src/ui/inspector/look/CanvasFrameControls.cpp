/*
 * Builds two sliders bound to the style's padding and corner radius, and passes refresh() on to
 * both.
 */
#include "ui/inspector/look/CanvasFrameControls.h"

#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QVBoxLayout>

namespace quillorbit {

std::unique_ptr<InspectorCardControls> CanvasFrameControls::make(InspectorSectionCard& card,
                                                                 InspectorCardContext& context) {
    // The row pointers start out null and are filled just below, so refresh() may only be called
    // on an object that came from make().
    auto controls = std::make_unique<CanvasFrameControls>();
    // The slider offers 0 to 180 px; the corners below stop at 60 px.
    controls->padding = InspectorValueRow::styleGeometry(
        context.bindings, QStringLiteral("Padding"), &StylePreset::padding, 0, 180,
        QStringLiteral("px"), &card);
    controls->corners = InspectorValueRow::styleGeometry(
        context.bindings, QStringLiteral("Corners"), &StylePreset::cornerRadius, 0, 60,
        QStringLiteral("px"), &card);
    card.content()->addWidget(controls->padding);
    card.content()->addWidget(controls->corners);
    return controls;
}

void CanvasFrameControls::refresh() {
    padding->refresh();
    corners->refresh();
}

}  // namespace quillorbit
