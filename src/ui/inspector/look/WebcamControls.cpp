/*
 * Builds the webcam switch and a container of picture rows beneath it, all reading and writing
 * through the context's bindings. Three layers of visibility are worked out in refresh(): the
 * webcam's state shows or hides the whole container, the shape picks among the size rows, and the
 * enhancement, frame and shadow switches each govern their own detail rows. The constructor adds
 * every row to a layout before its first refresh(), because showing a widget without a parent
 * would open a window. make() may return null, depending on the inspector's mode.
 */
#include "ui/inspector/look/WebcamControls.h"

#include "editor/EditorVM.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorPickerRow.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorToggleRow.h"
#include "ui/inspector/rows/InspectorValueRow.h"
#include "ui/inspector/rows/OverlayRowRules.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

namespace {

// Makes a container without margins, so that rows nested in it line up with the rows around it.
// Callers reach the layout through layout().
QWidget* column() {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return w;
}

}  // namespace

WebcamControls::WebcamControls(InspectorSectionCard& card, InspectorCardContext& context)
    : context_(context) {
    // The getters and setters below capture this reference to the context's bindings, so the
    // context must outlive the rows.
    InspectorBindings& b = context_.bindings;
    toggle_ = new InspectorToggleRow(
        QStringLiteral("Webcam"), [&b] { return b.webcamEnabled(); },
        [&b](bool on) { b.setWebcamEnabled(on); });
    card.content()->addWidget(toggle_);
    rows_ = column();
    card.content()->addWidget(rows_);

    // The picker deals in plain integers, so both directions cast: the getter turns the stored
    // enum into an int, and a choice is cast back before it is written. The option list must use
    // the same enum values.
    position_ = new InspectorPickerRow(
        QStringLiteral("Webcam"), OverlayOptionLabels::webcamPositions(),
        [&b] { return static_cast<int>(b.style(&StylePreset::webcamPosition)); },
        [&b](int v) { b.setStyle(&StylePreset::webcamPosition, static_cast<WebcamPosition>(v)); });
    shape_ = new InspectorPickerRow(
        QStringLiteral("Shape"), OverlayOptionLabels::webcamShapes(),
        [&b] { return static_cast<int>(b.style(&StylePreset::webcamShape)); },
        [&b](int v) { b.setStyle(&StylePreset::webcamShape, static_cast<WebcamShape>(v)); });
    const QString px = QStringLiteral("px");
    roundness_ = InspectorValueRow::styleGeometry(
        b, QStringLiteral("Roundness"), &StylePreset::webcamCornerRadius, 0, 96, px, nullptr);
    mirror_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Mirror"), &StylePreset::webcamMirror);
    size_ = InspectorValueRow::styleGeometry(b, QStringLiteral("Size"), &StylePreset::webcamSize,
                                             96, 280, px, nullptr);
    width_ = InspectorValueRow::styleGeometry(b, QStringLiteral("Width"), &StylePreset::webcamWidth,
                                              96, 420, px, nullptr);
    height_ = InspectorValueRow::styleGeometry(b, QStringLiteral("Height"),
                                               &StylePreset::webcamHeight, 96, 320, px, nullptr);
    offsetX_ = InspectorValueRow::styleGeometry(
        b, QStringLiteral("Nudge X"), &StylePreset::webcamOffsetX, -480, 480, px, nullptr);
    offsetY_ = InspectorValueRow::styleGeometry(
        b, QStringLiteral("Nudge Y"), &StylePreset::webcamOffsetY, -360, 360, px, nullptr);
    zoom_ = InspectorValueRow::styleGeometry(b, QStringLiteral("Zoom Size"),
                                             &StylePreset::webcamZoomScale, 0.35, 1.2,
                                             QStringLiteral("x"), nullptr);
    enhance_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Enhance"),
                                           &StylePreset::webcamEnhanceEnabled);
    // These rows sit in a container of their own, so the "Enhance" switch can show or hide them as
    // a group.
    enhanceRows_ = column();
    enhancement_ = enhancementRows(b);
    for (DeferredFloatSliderRow* row : enhancement_) {
        enhanceRows_->layout()->addWidget(row);
    }
    frame_ =
        InspectorToggleRow::ofStyle(b, QStringLiteral("Frame"), &StylePreset::webcamBorderEnabled);
    border_ = InspectorValueRow::styleGeometry(
        b, QStringLiteral("Border"), &StylePreset::webcamBorderWidth, 0.5, 8, px, nullptr);
    shadowToggle_ = InspectorToggleRow::ofStyle(b, QStringLiteral("Cam Shadow"),
                                                &StylePreset::webcamShadowEnabled);
    shadow_ = InspectorValueRow::styleFloat(b, QStringLiteral("Shadow"),
                                            &StylePreset::webcamShadowOpacity, 0, 0.8f, QString(),
                                            nullptr);
    reset_ =
        new QPushButton(Symbols::icon(QStringLiteral("scope")), QStringLiteral("Reset Webcam"));
    // The reset is handed over as one function, so its thirteen assignments reach the style in a
    // single edit.
    QObject::connect(reset_, &QPushButton::clicked, reset_,
                     [&b] { b.editStyle(&WebcamControls::resetPicture); });
    // This list alone sets the order on screen; the order of creation above does not matter.
    for (QWidget* row : std::initializer_list<QWidget*>{
             position_, shape_, roundness_, mirror_, size_, width_, height_, offsetX_, offsetY_,
             zoom_, enhance_, enhanceRows_, frame_, border_, shadowToggle_, shadow_}) {
        rows_->layout()->addWidget(row);
    }
    // QLayout::addWidget takes no alignment, so the layout is cast to the QVBoxLayout that
    // column() created. Left alignment keeps the button at its natural width.
    static_cast<QVBoxLayout*>(rows_->layout())->addWidget(reset_, 0, Qt::AlignLeft);
    refresh();
}

std::unique_ptr<InspectorCardControls> WebcamControls::make(InspectorSectionCard& card,
                                                            InspectorCardContext& context) {
    // Outside the advanced mode no controls are made and the card is left untouched; callers must
    // accept a null result.
    if (context.mode != InspectorMode::advanced) {
        return nullptr;
    }
    return std::make_unique<WebcamControls>(card, context);
}

// The rows come back without a parent; the caller has to put them into a layout, which then gives
// them one.
QList<DeferredFloatSliderRow*> WebcamControls::enhancementRows(InspectorBindings& b) {
    return {
        InspectorValueRow::styleFloat(b, QStringLiteral("Bright"), &StylePreset::webcamBrightness,
                                      -0.08f, 0.12f, QString(), nullptr),
        InspectorValueRow::styleFloat(b, QStringLiteral("Contrast"), &StylePreset::webcamContrast,
                                      0.9f, 1.22f, QString(), nullptr),
        InspectorValueRow::styleFloat(b, QStringLiteral("Color"), &StylePreset::webcamSaturation,
                                      0.8f, 1.35f, QString(), nullptr)};
}

// Works on the given style alone, without widgets or editor. The webcam's on/off state is kept in
// the project rather than in the style, so a reset cannot change it.
void WebcamControls::resetPicture(StylePreset& s) {
    s.webcamOffsetX = 0;
    s.webcamOffsetY = 0;
    // Zero lies below both sliders' minimum of 96, so it cannot be mistaken for a chosen width or
    // height.
    s.webcamWidth = 0;
    s.webcamHeight = 0;
    // This and the other non-zero numbers below must stay within their sliders' ranges: 0.9 within
    // 0.35 to 1.2 here, 0.035 within -0.08 to 0.12 for the brightness.
    s.webcamZoomScale = 0.9;
    s.webcamEnhanceEnabled = true;
    s.webcamBrightness = 0.035f;
    s.webcamContrast = 1.06f;
    s.webcamSaturation = 1.08f;
    s.webcamBorderEnabled = true;
    s.webcamBorderWidth = 2;
    s.webcamShadowEnabled = true;
    s.webcamShadowOpacity = 0.32f;
}

// Sets visibility first, then loads values into all rows, hidden ones included, so a row that
// appears later already shows the current value.
void WebcamControls::refresh() {
    const RecordingProject& project = context_.editor.project();
    const StylePreset& style = project.style;
    toggle_->refresh();
    // Without a recording the switch stays in view but cannot be used.
    toggle_->setEnabled(project.webcamFileURL.has_value());
    rows_->setVisible(project.webcamEnabled);
    // The shape decides only about roundness, width and height; the "Size" row stays visible for
    // every shape.
    const WebcamShapeRows shape = OverlayRowRules::shapeRows(style.webcamShape);
    roundness_->setVisible(shape.roundness);
    width_->setVisible(shape.width);
    height_->setVisible(shape.height);
    enhanceRows_->setVisible(style.webcamEnhanceEnabled);
    border_->setVisible(style.webcamBorderEnabled);
    shadow_->setVisible(style.webcamShadowEnabled);
    for (InspectorPickerRow* picker : {position_, shape_}) {
        picker->refresh();
    }
    for (InspectorToggleRow* t : {mirror_, enhance_, frame_, shadowToggle_}) {
        t->refresh();
    }
    for (DeferredDoubleSliderRow* row :
         {roundness_, size_, width_, height_, offsetX_, offsetY_, zoom_, border_}) {
        row->refresh();
    }
    for (DeferredFloatSliderRow* row : enhancement_) {
        row->refresh();
    }
    shadow_->refresh();
}

}  // namespace quillorbit
