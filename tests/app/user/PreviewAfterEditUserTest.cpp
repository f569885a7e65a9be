// The preview follows an edit the user makes, with real input through the X server: a range
// without cursor over the playhead hides the cursor in the preview, and deleting that range
// shows the cursor again at once.

#include "UserSession.h"

#include "editor/EditorVM.h"
#include "model/CursorRecording.h"
#include "ui/editorwindow/EditorActionsMenu.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/ToolPanelArea.h"
#include "ui/editorwindow/TransportRow.h"
#include "ui/editorwindow/VideoPreviewView.h"
#include "ui/tools/CutStrip.h"
#include "ui/tools/CutTool.h"

#include "support/SliderGeometry.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QToolButton>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

const QString kCursorTitle = QStringLiteral("Cursor");
constexpr double kSeconds = 8;

// A pointer that never rests: it moves about 30 points a second across the movie's area.
CursorRecording movingCursor(const CountingMovie& movie) {
    CursorRecording track;
    track.screenSize =
        Size{static_cast<double>(movie.size.width()), static_cast<double>(movie.size.height())};
    for (int i = 0; i <= static_cast<int>(kSeconds * 60); ++i) {
        CursorFrame f;
        f.timestamp = i / 60.0;
        f.position = Point{20 + f.timestamp * 30, 40 + f.timestamp * 10};
        track.frames.append(f);
    }
    return track;
}

}  // namespace

TEST(PreviewAfterEditUser, DeletingARangeWithoutCursorShowsTheCursorAgain) {
    UserSession session{[](UserSession& s) {
        CountingMovie movie;
        movie.seconds = kSeconds;
        const UserRecording r = s.storeCountingRecording(kCursorTitle, movie);
        movingCursor(movie).writeFile(r.project.cursorDataFileURL.toLocalFile());
    }};
    EditorWindow& window = session.openRecording(kCursorTitle);
    EditorVM& editor = window.editor();
    auto* view = session.find<VideoPreviewView>();
    ASSERT_NE(view, nullptr);
    // The pointer rests on the preview between gestures: no tooltip covers it there.
    const auto rest = [&] { session.moveTo(view->mapToGlobal(view->rect().center())); };

    // About 3 to 5 s chosen on the cut strip, the playhead at 4 s.
    session.click(window.toolbar()->toolButton(EditorTool::cut));
    ASSERT_TRUE(UserSession::waitFor([&] { return editor.selectedTool() == EditorTool::cut; }));
    UserSession::settle(200);
    CutStrip* strip = static_cast<CutTool*>(window.toolPanel()->currentPanel())->strip();
    const int y = strip->height() / 2;
    session.drag(strip, QPoint(strip->width() * 3 / 8, y), QPoint(strip->width() * 5 / 8, y));
    ASSERT_TRUE(UserSession::waitFor(
        [&] { return editor.selectedRangeStart() && editor.selectedRangeEnd(); }));
    // Back to the timeline, which selecting the new range's block shows too: the preview keeps
    // its size from here on.
    session.click(window.toolbar()->toolButton(EditorTool::timeline));
    ASSERT_TRUE(
        UserSession::waitFor([&] { return editor.selectedTool() == EditorTool::timeline; }));
    UserSession::settle(200);
    ASSERT_TRUE(editor.selectedRangeStart() && editor.selectedRangeEnd());
    QSlider* slider = window.transport()->slider();
    session.click(slider, QPoint(xAtFraction(*slider, 0.5), slider->height() / 2));
    ASSERT_TRUE(UserSession::waitFor([&] { return std::abs(editor.playheadTime() - 4) < 0.1; }));
    rest();
    ASSERT_TRUE(UserSession::waitFor(
        [&] { return view->imageIsExact() && view->imageTime() == editor.playheadTime(); }));
    UserSession::settle(300);
    const QImage withCursor = session.screenshot(view);

    // "Hide Cursor in Selection" from the toolbar's menu, its row clicked once the menu shows.
    EditorActionsMenu* menu = window.toolbar()->actionsMenu();
    QToolButton* more = nullptr;
    for (QToolButton* b : window.toolbar()->findChildren<QToolButton*>()) {
        if (b->menu() == menu) {
            more = b;
        }
    }
    ASSERT_NE(more, nullptr);
    QTimer whenShown;
    whenShown.setInterval(50);
    QObject::connect(&whenShown, &QTimer::timeout, [&] {
        if (menu->isVisible()) {
            whenShown.stop();
            QAction* row = menu->action(QStringLiteral("Hide Cursor in Selection"));
            ASSERT_TRUE(row && row->isEnabled());
            session.click(menu, menu->actionGeometry(row).center());
        }
    });
    whenShown.start();
    session.click(more);
    ASSERT_TRUE(UserSession::waitFor([&] { return editor.editActions().size() == 1; }))
        << "no range without cursor was made";
    ASSERT_EQ(editor.editActions().first().type, EditAction::EditType::hideCursor);
    rest();
    ASSERT_TRUE(UserSession::waitFor([&] { return session.screenshot(view) != withCursor; }))
        << "the range did not hide the cursor";

    // The toolbar's Delete: the preview shows the cursor again without a seek.
    session.click(window.toolbar()->iconButton(QStringLiteral("Delete selected timeline item")));
    ASSERT_TRUE(UserSession::waitFor([&] { return editor.editActions().isEmpty(); }));
    rest();
    EXPECT_TRUE(UserSession::waitFor([&] { return session.screenshot(view) == withCursor; }))
        << "the preview still hides the cursor";
}
