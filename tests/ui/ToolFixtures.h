#pragma once

// An editor over a project folder on disk (see the editor tests' fixtures) for the tool panels,
// with the side files loaded before the panels are made.

#include "../editor/EditorFixtures.h"
#include "UiTestSupport.h"

#include <QAbstractSlider>
#include <QSlider>

namespace quillorbit::tool_fixtures {

using namespace editor_fixtures;

struct ToolEditor {
    std::unique_ptr<ProjectFolder> folder;
    std::unique_ptr<EditorVM> editor;

    // `configure` may change the document before the editor opens it.
    explicit ToolEditor(const std::function<void(RecordingProject&)>& configure = {}) {
        folder = ProjectFolder::make(FolderLayout::recordings);
        if (configure) {
            configure(folder->project);
        }
        editor = openSynchronously(folder->project, folder->services());
    }
    qsizetype undoSteps() const { return editor->undoStack().size(); }
};

// A pointer gesture on a slider: press, move to each position, release.
inline void drag(QSlider* slider, std::initializer_list<int> positions) {
    slider->setSliderDown(true);
    for (int p : positions) {
        slider->setValue(p);
    }
    slider->setSliderDown(false);
}

// A drag of a slider row to the position of `value` (its own tick arithmetic: the slider's
// range stands for the row's range).
template <class Row>
void dragTo(Row* row, double lower, double upper, double value) {
    QSlider* s = row->slider();
    const int position =
        static_cast<int>(std::lround((value - lower) / (upper - lower) * s->maximum()));
    drag(s, {position});
}

// The picture of a panel once the layouts of sections shown or filled since the last turn of
// the event loop have been brought up to date.
inline QImage snapshot(QWidget& widget, const QString& name) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return testing::renderToPng(widget, name);
}

}  // namespace quillorbit::tool_fixtures
