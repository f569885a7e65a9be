// Playback as a user meets it: the play button starts the preview, which then shows the frames
// the playhead passes; paused, it shows the exact frame at the playhead.

#include "ScreenSampler.h"
#include "UserSession.h"

#include "editor/EditorVM.h"
#include "editor/PreviewFrameLookups.h"
#include "model/ProjectLibrary.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/TransportRow.h"
#include "ui/editorwindow/VideoPreviewView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

constexpr int kMovieFps = 30;
// Seconds of playback before the second that is measured.
constexpr double kWarmUp = 1.5;

// The counting frame the screen shows in the middle of the preview; -1 for none.
int frameOnScreen(const UserSession& session, const VideoPreviewView* preview) {
    const QPoint middle = preview->mapToGlobal(preview->rect().center());
    const QImage spot = session.screenshot(QRect(middle - QPoint(1, 1), QSize(3, 3)));
    return UserSession::countingFrame(spot.pixelColor(1, 1));
}

}  // namespace

TEST(PlaybackUser, PlayingShowsTheFramesThePlayheadPassesAndPausedTheExactOne) {
    CountingMovie movie;
    movie.fps = kMovieFps;
    movie.seconds = 6;
    UserSession session([&](UserSession& s) {
        UserRecording recording = s.storeCountingRecording("Counting", movie);
        // Without the shadow's blur each frame is cheap to draw, in the sanitised build too:
        // playback is under test here, not the look.
        recording.project.style.shadowEnabled = false;
        recording.project.writeFile(ProjectLibrary::documentPath(recording.project.id));
    });
    EditorWindow& window = session.openRecording("Counting");
    auto* preview = session.find<VideoPreviewView>();
    auto* transport = session.find<TransportRow>();
    ASSERT_TRUE(preview && transport);
    ASSERT_TRUE(UserSession::waitFor([&] { return frameOnScreen(session, preview) == 0; }));

    // A second of playback, started with the play button: the frames on screen, read as often
    // as the X server answers, apart from the program's own thread.
    session.click(transport->playButton());
    ASSERT_TRUE(UserSession::waitFor([&] { return window.editor().isPlaying(); }));
    // The first moments of playback start the drawing threads and fill the images frames are
    // composed into; the second measured starts once playback is under way.
    ASSERT_TRUE(UserSession::waitFor([&] { return window.editor().playheadTime() >= kWarmUp; }));
    ScreenSampler sampler(preview->mapToGlobal(preview->rect().center()),
                          &UserSession::countingFrame);
    UserSession::settle(1000);
    const std::vector<int> read = sampler.stop();
    std::set<int> seen(read.begin(), read.end());
    seen.erase(-1);
    std::printf("one second of playback: %zu distinct frames in %zu reads of the screen\n",
                seen.size(), read.size());
    EXPECT_GE(seen.size(), 20U) << "distinct frames shown during one second of playback";

    // The editor while playing, half a second apart, kept for people to look at: the picture
    // has moved on between the two.
    const QString shots = QStringLiteral(QO_BINARY_DIR "/ui-snapshots");
    QDir().mkpath(shots);
    const QImage before = session.screenshot(&window);
    UserSession::settle(500);
    const QImage after = session.screenshot(&window);
    before.save(shots + QStringLiteral("/editor-playing-1.png"));
    after.save(shots + QStringLiteral("/editor-playing-2.png"));
    const QPoint middle = preview->mapTo(&window, preview->rect().center());
    const int frameBefore = UserSession::countingFrame(before.pixelColor(middle));
    const int frameAfter = UserSession::countingFrame(after.pixelColor(middle));
    EXPECT_NE(frameBefore, -1);
    EXPECT_NE(frameAfter, -1);
    EXPECT_NE(frameBefore, frameAfter) << "the picture half a second later";

    // Paused: the picture settles on the movie's frame at the playhead.
    session.click(transport->playButton());
    ASSERT_TRUE(UserSession::waitFor([&] { return !window.editor().isPlaying(); }));
    const EditorVM& editor = window.editor();
    const double shownTime =
        PreviewFrameLookups::gridTime(editor.playheadTime(), editor.previewRenderMode());
    const int expected = static_cast<int>(std::floor(shownTime * kMovieFps + 1e-6)) % 64;
    int onScreen = -1;
    EXPECT_TRUE(UserSession::waitFor([&] {
        onScreen = frameOnScreen(session, preview);
        return onScreen == expected;
    })) << "paused at "
        << editor.playheadTime() << " s, the screen shows frame " << onScreen << " instead of "
        << expected;
}
