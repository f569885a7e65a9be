#pragma once

#include "model/StylePreset.h"

#include <QColor>

#include <functional>

namespace quillorbit {

class EditorVM;
class InspectorTypingStep;
struct RecordingProject;

// How the inspector's controls read and write the open project. Getters read the current
// project on every call; every setter is one commit through EditorVM::changeProject: one undo
// step, the field stored unclamped (the sanitiser repairs on load and save), then
// markProjectModified(). Main thread only.
class InspectorBindings {
  public:
    explicit InspectorBindings(EditorVM& editor) : editor_(editor) {}

    template <class T>
    T style(T StylePreset::*field) const {
        return currentStyle().*field;
    }
    template <class T>
    void setStyle(T StylePreset::*field, T value) {
        commit([&](RecordingProject& p) { styleOf(p).*field = std::move(value); });
    }

    // Several style fields changed as one commit (one undo step, one change of the project, one
    // markProjectModified()).
    void editStyle(const std::function<void(StylePreset&)>& change);

    // A colour field as stored (components unclamped); a picked colour is stored as it reports
    // its components.
    QColor color(CodableColor StylePreset::*field) const;
    void setColor(CodableColor StylePreset::*field, const QColor& color);

    // The gradient's colour at `index` (0 "Start", 1 "End"); past the list's end the fallback
    // (0.12, 0.13, 0.15) for 0 and (0.25, 0.29, 0.35) otherwise. Setting past the end first
    // fills the list with (0.15, 0.17, 0.20).
    QColor gradientColor(int index) const;
    void setGradientColor(int index, const QColor& color);

    // The automatic zoom level; a change regenerates the automatic zooms (kept when a manual
    // zoom exists).
    double autoZoomScale() const;
    void setAutoZoomScale(double scale);

    // Absent reads as off; a write always stores an explicit value.
    bool subtitlesEnabled() const;
    void setSubtitlesEnabled(bool enabled);
    // The project's flag; a write sets the project's and the style's flag alike.
    bool keyboardShortcuts() const;
    void setKeyboardShortcuts(bool enabled);
    bool webcamEnabled() const;
    void setWebcamEnabled(bool enabled);

    // A change typed into a text field that writes on every keystroke: stored at once, then
    // markProjectModified(); the undo step is `step`'s, one per text commit.
    void typeInto(InspectorTypingStep& step, const std::function<void(RecordingProject&)>& change);

    EditorVM& editor() const { return editor_; }

  private:
    const StylePreset& currentStyle() const;
    static StylePreset& styleOf(RecordingProject& project);
    // One undo step, `change` applied to the current project, then markProjectModified().
    void commit(const std::function<void(RecordingProject&)>& change,
                const std::function<void()>& after = {});

    EditorVM& editor_;
};

}  // namespace quillorbit
