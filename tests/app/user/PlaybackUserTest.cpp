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

// Distinct frames the preview must show in a second of playback: a picture that stands still or
// shows only the odd frame has fewer.
constexpr int kMovingFrames = 5;
// The frames by which the screen may trail the playhead: one being drawn, one being shown.
constexpr int kTrailingFrames = 3;

struct ShownFrames {
    int distinct = 0;
    std::vector<int> unexpected;  // frames shown out of order or outside the span passed
};

// Checks the counting frames read off the screen (the frame number modulo 64, -1 for none)
// against the span the playhead passed, from `startedAt` to `endedAt`: each frame shown is one
// of that span (or one of the few just before it, still on screen), in the order played. The
// span is shorter than 64 frames, so each value read names one frame of it.
ShownFrames followPlayhead(const std::vector<int>& read, double startedAt, double endedAt) {
    const int first = static_cast<int>(std::floor(startedAt * kMovieFps)) - kTrailingFrames;
    // The preview draws the frame nearest the playhead, which may be the next one.
    const int last = static_cast<int>(std::floor(endedAt * kMovieFps)) + 1;
    ShownFrames shown;
    int previous = first;
    std::set<int> distinct;
    for (const int value : read) {
        if (value < 0) {
            continue;
        }
        // The first frame at or after the one shown before with this value modulo 64: a frame
        // shown out of order lands beyond the span.
        const int frame = previous + ((value - previous) % 64 + 64) % 64;
        if (frame > last) {
            shown.unexpected.push_back(value);
            continue;
        }
        distinct.insert(frame);
        previous = frame;
    }
    shown.distinct = static_cast<int>(distinct.size());
    return shown;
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
    const double startedAt = window.editor().playheadTime();
    ScreenSampler sampler(preview->mapToGlobal(preview->rect().center()),
                          &UserSession::countingFrame);
    UserSession::settle(1000);
    const std::vector<int> read = sampler.stop();
    const double endedAt = window.editor().playheadTime();
    const ShownFrames shown = followPlayhead(read, startedAt, endedAt);
    std::printf(
        "one second of playback (%.2f s to %.2f s): %d distinct frames in %zu reads of "
        "the screen\n",
        startedAt, endedAt, shown.distinct, read.size());
    EXPECT_TRUE(shown.unexpected.empty())
        << "frames shown that the playhead did not pass in that second, in order: "
        << ::testing::PrintToString(shown.unexpected);
    // How many of the frames passed get drawn is a matter of speed, measured by the preview
    // bench; here the picture must move on with the playhead, not stand still.
    EXPECT_GE(shown.distinct, kMovingFrames) << "distinct frames shown during the second";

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
