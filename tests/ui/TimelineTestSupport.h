#pragma once

// Helpers of the timeline row tests: an editor over a fixture project and synthetic pointer
// input that reaches widgets the way the window system's does.

#include "../editor/EditorFixtures.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quillorbit::timeline_testing {

using namespace editor_fixtures;

// Rows 1000 points wide over the fixture's 10 s: 100 points a second.
inline constexpr int kWidth = 1000;

// Sends one mouse event to `target` at `rowPos`, a point in `row`'s coordinates, so that a
// target which moves between events still sees consistent global positions.
inline void mouse(QWidget& row, QWidget& target, QEvent::Type type, QPointF rowPos,
                  Qt::MouseButton button = Qt::LeftButton) {
    const QPointF local = target.mapFrom(&row, rowPos);
    const QPointF global = row.mapToGlobal(rowPos);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// The widget a press at `rowPos` reaches first (the topmost child there, else the row).
inline QWidget& widgetAt(QWidget& row, QPointF rowPos) {
    QWidget* child = row.childAt(rowPos.toPoint());
    return child != nullptr ? *child : row;
}

// A press, moves in `steps` equal steps and a release, all sent to the widget under the press
// (as a pointer grab does); the press goes to the row when the child ignores it.
inline void drag(QWidget& row, QPointF from, QPointF to, int steps = 4) {
    QWidget& target = widgetAt(row, from);
    QMouseEvent press(QEvent::MouseButtonPress, target.mapFrom(&row, from),
                      target.mapFrom(&row, from), row.mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QWidget& grabber = press.isAccepted() ? target : row;
    if (&grabber != &target) {
        mouse(row, row, QEvent::MouseButtonPress, from);
    }
    for (int i = 1; i <= steps; ++i) {
        mouse(row, grabber, QEvent::MouseMove, from + (to - from) * i / steps);
    }
    mouse(row, grabber, QEvent::MouseButtonRelease, to);
}

inline void click(QWidget& row, QPointF at) {
    drag(row, at, at, 0);
}

// An editor over a fixture project with the recordings layout (the key-events file in the
// media folder), its lists emptied so that every test adds what it shows.
struct TimelineFixture {
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make(FolderLayout::recordings);
    std::unique_ptr<EditorVM> editor;

    explicit TimelineFixture(double duration = kDuration) {
        folder->project.duration = MediaTime::fromSeconds(duration);
        editor = openSynchronously(folder->project, folder->services());
    }
};

}  // namespace quillorbit::timeline_testing
