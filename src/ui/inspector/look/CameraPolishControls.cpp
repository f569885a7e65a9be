/*
 * Lays out webcam rows bound to the project's style and keeps them current. The toggles and
 * sliders write through the shared bindings; refresh() reads the enhancement flag from the project
 * and shows or hides the enhancement sliders by it. The other rows stay visible whatever the flag
 * says.
 */
#include "ui/inspector/look/CameraPolishControls.h"

#include "editor/EditorVM.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/look/WebcamControls.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorToggleRow.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QVBoxLayout>

namespace quillorbit {

namespace {}  // namespace

CameraPolishControls::CameraPolishControls(InspectorSectionCard& card,
                                           InspectorCardContext& context)
    : context_(context) {
    InspectorBindings& b = context.bindings;
    enhance_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Enhance facecam"),
                                           &StylePreset::webcamEnhanceEnabled);
    // These sliders come from WebcamControls as a list, so the code here loops over them and does
    // not depend on how many there are.
    enhancement_ = WebcamControls::enhancementRows(b);
    frame_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Camera frame"),
                                         &StylePreset::webcamBorderEnabled);
    shadow_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Camera shadow"),
                                          &StylePreset::webcamShadowEnabled);
    // Created without a parent; adding the row to the card's column below gives it one, and with
    // it an owner.
    size_ = InspectorValueRow::styleGeometry(b, QStringLiteral("Size"), &StylePreset::webcamSize,
                                             96, 280, QStringLiteral("px"), nullptr);
    zoom_ = InspectorValueRow::styleGeometry(b, QStringLiteral("Zoom Size"),
                                             &StylePreset::webcamZoomScale, 0.35, 1.2,
                                             QStringLiteral("x"), nullptr);
    QVBoxLayout* column = card.content();
    column->addWidget(enhance_);
    for (DeferredFloatSliderRow* row : enhancement_) {
        column->addWidget(row);
    }
    for (QWidget* row : std::initializer_list<QWidget*>{frame_, shadow_, size_, zoom_}) {
        column->addWidget(row);
    }
    // Must come last, since refresh() dereferences every row created above.
    refresh();
}

std::unique_ptr<InspectorCardControls> CameraPolishControls::make(InspectorSectionCard& card,
                                                                  InspectorCardContext& context) {
    return std::make_unique<CameraPolishControls>(card, context);
}

void CameraPolishControls::refresh() {
    // Taken from the project rather than from the toggle, so the sliders follow the stored value
    // even before the toggle has been refreshed.
    const bool enhanced = context_.editor.project().style.webcamEnhanceEnabled;
    enhance_->refresh();
    for (DeferredFloatSliderRow* row : enhancement_) {
        row->setVisible(enhanced);
        // Hidden sliders are refreshed as well, so they already hold current values when the
        // enhancement is switched on.
        row->refresh();
    }
    frame_->refresh();
    shadow_->refresh();
    size_->refresh();
    zoom_->refresh();
}

}  // namespace quillorbit
