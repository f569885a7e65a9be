/*
 * Builds two groups of rows, each headed by a checkbox that decides whether its sliders are shown.
 * A click writes the flag through the bindings, and refresh() later reads both flags back and
 * updates checkboxes, visibility and values. The bindings pointer is set in make(), so an object
 * created any other way cannot be refreshed.
 */
#include "ui/inspector/look/DepthControls.h"

#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillorbit {

namespace {

// The pointer to member selects the style flag, so one helper serves both checkboxes.
QCheckBox* toggle(const QString& label, InspectorBindings& b, bool StylePreset::*field,
                  QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    // Uses clicked, which QCheckBox emits for user clicks but not for setChecked(), so refresh()
    // does not write the value back into the style.
    QObject::connect(box, &QCheckBox::clicked, box,
                     [&b, field](bool on) { b.setStyle(field, on); });
    return box;
}

}  // namespace

std::unique_ptr<InspectorCardControls> DepthControls::make(InspectorSectionCard& card,
                                                           InspectorCardContext& context) {
    auto c = std::make_unique<DepthControls>();
    InspectorBindings& b = context.bindings;
    // Has to be set before the refresh() at the end of make(), which reads the style through it.
    c->bindings_ = &b;
    c->shadow = toggle(QStringLiteral("Shadow"), b, &StylePreset::shadowEnabled, &card);
    c->radius =
        InspectorValueRow::styleGeometry(b, QStringLiteral("Radius"), &StylePreset::shadowRadius, 0,
                                         80, QStringLiteral("px"), &card);
    // The range extends below zero, so the offset can go either way, from -30 to 50 px.
    c->offsetY =
        InspectorValueRow::styleGeometry(b, QStringLiteral("Offset Y"), &StylePreset::shadowOffsetY,
                                         -30, 50, QStringLiteral("px"), &card);
    c->opacity = InspectorValueRow::styleFloat(b, QStringLiteral("Opacity"),
                                               &StylePreset::shadowOpacity, 0, 1, QString(), &card);
    c->motionBlur =
        toggle(QStringLiteral("Motion blur"), b, &StylePreset::motionBlurEnabled, &card);
    c->blur = InspectorValueRow::styleFloat(
        b, QStringLiteral("Blur"), &StylePreset::motionBlurStrength, 0, 12, QString(), &card);
    for (QWidget* row : std::initializer_list<QWidget*>{c->shadow, c->radius, c->offsetY,
                                                        c->opacity, c->motionBlur, c->blur}) {
        card.content()->addWidget(row);
    }
    c->refresh();
    return c;
}

void DepthControls::refresh() {
    const bool shadowOn = bindings_->style(&StylePreset::shadowEnabled);
    const bool blurOn = bindings_->style(&StylePreset::motionBlurEnabled);
    // A toggle shows the stored value even while focused (after an undo, say): nothing is
    // typed into it.
    for (auto [box, on] : {std::pair{shadow, shadowOn}, std::pair{motionBlur, blurOn}}) {
        // Keeps setChecked() from signalling a change that only mirrors the stored value; the
        // block ends with each pass of the loop.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    // The two groups are independent: with the shadow off and the blur on, these three rows are
    // hidden while the blur strength stays visible.
    for (QWidget* row : std::initializer_list<QWidget*>{radius, offsetY, opacity}) {
        row->setVisible(shadowOn);
    }
    blur->setVisible(blurOn);
    // Sliders of a switched-off effect are not refreshed; they catch up in the refresh() that
    // shows them again.
    if (shadowOn) {
        radius->refresh();
        offsetY->refresh();
        opacity->refresh();
    }
    if (blurOn) {
        blur->refresh();
    }
}

}  // namespace quillorbit
