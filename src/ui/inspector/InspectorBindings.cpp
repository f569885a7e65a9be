/*
 * Translates between the controls' values and the fields of the open project. Nothing is cached:
 * reads go to editor_.project() each time, so a control that refreshes after an undo sees the
 * restored value. The setters funnel through commit, which groups the change and any follow-up
 * into one step, while typeInto leaves the grouping to the typing step it is given.
 */
#include "ui/inspector/InspectorBindings.h"

#include "editor/EditorVM.h"
#include "ui/inspector/rows/InspectorTypingStep.h"

namespace quillorbit {

const StylePreset& InspectorBindings::currentStyle() const {
    return editor_.project().style;
}

StylePreset& InspectorBindings::styleOf(RecordingProject& project) {
    return project.style;
}

// `after` runs inside the same asOneStep call, once the change has been applied, so follow-up work
// sees the new project and belongs to the same undo step.
void InspectorBindings::commit(const std::function<void(RecordingProject&)>& change,
                               const std::function<void()>& after) {
    editor_.asOneStep([&] {
        editor_.changeProject(change);
        if (after) {
            after();
        }
    });
}

void InspectorBindings::editStyle(const std::function<void(StylePreset&)>& change) {
    commit([&](RecordingProject& p) { change(p.style); });
}

// Bypasses commit on purpose: one undo step for each keystroke would result, whereas here `step`
// wraps the write and decides where a step begins.
void InspectorBindings::typeInto(InspectorTypingStep& step,
                                 const std::function<void(RecordingProject&)>& change) {
    step.write([&] { editor_.changeProject(change, false); });
}

QColor InspectorBindings::color(CodableColor StylePreset::*field) const {
    const CodableColor& c = currentStyle().*field;
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g),
                            static_cast<float>(c.b), static_cast<float>(c.a));
}

void InspectorBindings::setColor(CodableColor StylePreset::*field, const QColor& color) {
    const CodableColor stored = CodableColor::fromQColor(color);
    commit([&](RecordingProject& p) { p.style.*field = stored; });
}

QColor InspectorBindings::gradientColor(int index) const {
    const QList<CodableColor>& colors = currentStyle().backgroundGradientColors;
    if (index >= 0 && index < colors.size()) {
        const CodableColor& c = colors[index];
        return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g),
                                static_cast<float>(c.b), static_cast<float>(c.a));
    }
    return index == 0 ? QColor::fromRgbF(0.12f, 0.13f, 0.15f)
                      : QColor::fromRgbF(0.25f, 0.29f, 0.35f);
}

// A negative index is ignored without an undo step. Setting index 1 on an empty list appends two
// fillers and then replaces the second, leaving the filler at 0 and the picked colour at 1.
void InspectorBindings::setGradientColor(int index, const QColor& color) {
    if (index < 0) {
        return;
    }
    const CodableColor stored = CodableColor::fromQColor(color);
    commit([&](RecordingProject& p) {
        QList<CodableColor> colors = p.style.backgroundGradientColors;
        while (colors.size() <= index) {
            colors.append(CodableColor{0.15, 0.17, 0.20, 1});
        }
        colors[index] = stored;
        p.style.backgroundGradientColors = colors;
    });
}

double InspectorBindings::autoZoomScale() const {
    return currentStyle().autoZoomScale;
}

void InspectorBindings::setAutoZoomScale(double scale) {
    // The scale is stored first so that the regeneration can work from it, and both fall into one
    // undo step.
    commit([&](RecordingProject& p) { p.style.autoZoomScale = scale; },
           [&] { editor_.regenerateAutomaticZooms(false); });
}

bool InspectorBindings::subtitlesEnabled() const {
    return editor_.project().subtitlesEnabled.value_or(false);
}

void InspectorBindings::setSubtitlesEnabled(bool enabled) {
    commit([&](RecordingProject& p) { p.subtitlesEnabled = enabled; });
}

bool InspectorBindings::keyboardShortcuts() const {
    return editor_.project().showKeyboardShortcuts;
}

void InspectorBindings::setKeyboardShortcuts(bool enabled) {
    commit([&](RecordingProject& p) {
        p.showKeyboardShortcuts = enabled;
        p.style.showKeyboardShortcuts = enabled;
    });
}

bool InspectorBindings::webcamEnabled() const {
    return editor_.project().webcamEnabled;
}

void InspectorBindings::setWebcamEnabled(bool enabled) {
    commit([&](RecordingProject& p) { p.webcamEnabled = enabled; });
}

}  // namespace quillorbit
