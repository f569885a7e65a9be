// Playback as a user meets it: the play button starts the preview, whose pictures then move on
// with the playhead, their times never going back and never far behind it; paused, it shows the
// exact frame at the playhead. What is asserted holds on any machine, however fast: the lag is
// measured against the compose time this run measures on the same machine, under the same load.

#include "ScreenSampler.h"
#include "UserSession.h"

#include "editor/EditorVM.h"
#include "editor/PreviewFrameLookups.h"
#include "model/ProjectLibrary.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/ScrubSlider.h"
#include "ui/editorwindow/TransportRow.h"
#include "ui/editorwindow/VideoPreviewView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMovieFps = 30;
// Seconds of playback measured.
constexpr double kPlaySeconds = 5;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The counting frame the screen shows in the middle of the preview; -1 for none.
int frameOnScreen(const UserSession& session, const VideoPreviewView* preview) {
    const QPoint middle = preview->mapToGlobal(preview->rect().center());
    const QImage spot = session.screenshot(QRect(middle - QPoint(1, 1), QSize(3, 3)));
    return UserSession::countingFrame(spot.pixelColor(1, 1));
}

// The counting frames read off the screen (frame numbers modulo 64, -1 for none) that step back:
// each value read must be the one before it or a later frame, less than half the counter's
// period on (the picture never stands still for a second, so it never moves on that far at once).
std::vector<std::pair<int, int>> stepsBack(const std::vector<int>& read) {
    std::vector<std::pair<int, int>> back;
    std::optional<int> previous;
    for (const int value : read) {
        if (value < 0) {
            continue;
        }
        if (previous && ((value - *previous) % 64 + 64) % 64 >= 32) {
            back.emplace_back(*previous, value);
        }
        previous = value;
    }
    return back;
}

}  // namespace

TEST(PlaybackUser, PlayingShowsTheFramesThePlayheadPassesAndPausedTheExactOne) {
    CountingMovie movie;
    movie.fps = kMovieFps;
    movie.seconds = 10;
    UserSession session([&](UserSession& s) {
        UserRecording recording = s.storeCountingRecording("Counting", movie);
        // Without the shadow's blur each frame is cheaper to draw, in the sanitised build too.
        recording.project.style.shadowEnabled = false;
        recording.project.writeFile(ProjectLibrary::documentPath(recording.project.id));
    });
    EditorWindow& window = session.openRecording("Counting");
    const EditorVM& editor = window.editor();
    auto* preview = session.find<VideoPreviewView>();
    auto* transport = session.find<TransportRow>();
    ASSERT_TRUE(preview && transport);
    ASSERT_TRUE(UserSession::waitFor([&] { return frameOnScreen(session, preview) == 0; }));

    // Every picture the preview takes to show and every move of the playhead, as they come.
    struct Picture {
        Clock::time_point at;
        double time = 0;
        bool exact = false;
    };
    std::vector<Picture> pictures;
    QObject::connect(preview, &VideoPreviewView::pictureShown, preview, [&] {
        pictures.push_back({Clock::now(), *preview->pictureTime(), preview->imageIsExact()});
    });
    struct Tick {
        Clock::time_point at;
        double playhead = 0;
        std::optional<double> shown;  // the time of the picture on screen then
    };
    std::vector<Tick> ticks;
    QObject::connect(&editor, &EditorVM::playheadTimeChanged, preview, [&] {
        ticks.push_back({Clock::now(), editor.playheadTime(), preview->pictureTime()});
    });

    // The compose time on this machine now: clicks on the scrub slider's groove while paused,
    // from the first move of the time the preview shows to its exact picture at that time.
    ScrubSlider* slider = transport->slider();
    std::optional<Clock::time_point> asked;
    QObject::connect(transport, &TransportRow::currentTimeChanged, preview, [&] {
        if (!asked) {
            asked = Clock::now();
        }
    });
    double compose = 0;
    for (const double fraction : {0.45, 0.25, 0.08}) {
        asked.reset();
        const size_t before = pictures.size();
        session.click(slider,
                      QPoint(static_cast<int>(slider->width() * fraction), slider->height() / 2));
        const double target = editor.playheadTime();
        ASSERT_TRUE(UserSession::waitFor([&] {
            return pictures.size() > before && pictures.back().exact &&
                   pictures.back().time == target;
        })) << "the exact picture at "
            << target << " s after a click on the slider";
        ASSERT_TRUE(asked);
        compose = std::max(compose, secondsBetween(*asked, pictures.back().at));
    }
    ASSERT_GT(editor.playheadTime(), 0.2);
    ASSERT_LT(editor.playheadTime(), movie.seconds - kPlaySeconds - 2);

    // Playback for a few seconds, started with the play button; the frames on screen are read
    // meanwhile as often as the X server answers, apart from the program's own thread.
    ScreenSampler sampler(preview->mapToGlobal(preview->rect().center()),
                          &UserSession::countingFrame);
    const size_t picturesBefore = pictures.size();
    session.click(transport->playButton());
    ASSERT_TRUE(UserSession::waitFor([&] { return editor.isPlaying(); }));
    const double startedAt = editor.playheadTime();
    const size_t ticksBefore = ticks.size();
    const Clock::time_point playStarted = Clock::now();
    UserSession::settle(static_cast<int>(kPlaySeconds * 1000));
    const Clock::time_point playEnded = Clock::now();
    const std::vector<Tick> played(ticks.begin() + static_cast<std::ptrdiff_t>(ticksBefore),
                                   ticks.end());
    const std::vector<Picture> shown(pictures.begin() + static_cast<std::ptrdiff_t>(picturesBefore),
                                     pictures.end());
    const std::vector<int> read = sampler.stop();
    ASSERT_TRUE(editor.isPlaying());
    ASSERT_GT(played.size(), 10U);
    const double endedAt = played.back().playhead;

    // The times of the pictures shown never went back.
    std::vector<double> times;
    for (const Picture& p : shown) {
        times.push_back(p.time);
    }
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()))
        << "the times of the pictures shown while playing: " << ::testing::PrintToString(times);
    const std::vector<std::pair<int, int>> back = stepsBack(read);
    EXPECT_TRUE(back.empty()) << "the screen went back from one counting frame to an earlier one: "
                              << ::testing::PrintToString(back);

    // The picture kept up with the playhead: at every tick of the clock, the picture on screen
    // was at most a few compose times behind it, beside two ticks of the clock as late as they
    // came (the playhead moves by as much as a tick came late, before any picture can follow).
    double longestTickGap = secondsBetween(playStarted, played.front().at);
    double worstLag = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        if (i > 0) {
            longestTickGap =
                std::max(longestTickGap, secondsBetween(played[i - 1].at, played[i].at));
        }
        ASSERT_TRUE(played[i].shown);
        worstLag = std::max(worstLag, played[i].playhead - *played[i].shown);
    }
    // And it never stood still for longer than that while the playhead ran.
    double longestStill = 0;
    Clock::time_point since = playStarted;
    for (const Picture& p : shown) {
        longestStill = std::max(longestStill, secondsBetween(since, p.at));
        since = p.at;
    }
    longestStill = std::max(longestStill, secondsBetween(since, playEnded));
    const double bound = 3 * compose + 2 * longestTickGap;
    std::printf(
        "%.1f s of playback (%.2f s to %.2f s): %zu pictures shown (%.1f a second), %zu ticks, "
        "%zu screen reads; compose time %.0f ms (the session's estimate while playing %.0f ms), "
        "ticks up to %.0f ms apart; the picture at most %.0f ms behind the playhead and still "
        "for at most %.0f ms (bound %.0f ms)\n",
        secondsBetween(playStarted, playEnded), startedAt, endedAt, shown.size(),
        static_cast<double>(shown.size()) / secondsBetween(playStarted, playEnded), played.size(),
        read.size(), compose * 1000, window.editor().previewSession().composeLatency() * 1000,
        longestTickGap * 1000, worstLag * 1000, longestStill * 1000, bound * 1000);
    EXPECT_LE(worstLag, bound) << "the picture's lag behind the playhead";
    EXPECT_LE(longestStill, bound) << "the longest the picture stood still while playing";
    EXPECT_GE(std::set<double>(times.begin(), times.end()).size(), 2U);

    // The editor while playing, half a second apart, kept for people to look at.
    const QString shots = QStringLiteral(QO_BINARY_DIR "/ui-snapshots");
    QDir().mkpath(shots);
    session.screenshot(&window).save(shots + QStringLiteral("/editor-playing-1.png"));
    UserSession::settle(500);
    session.screenshot(&window).save(shots + QStringLiteral("/editor-playing-2.png"));

    // Paused: the picture settles on the frame composed at the playhead's exact time, whose
    // movie picture is the movie's frame at the playhead's grid time.
    session.click(transport->playButton());
    ASSERT_TRUE(UserSession::waitFor([&] { return !editor.isPlaying(); }));
    EXPECT_TRUE(UserSession::waitFor([&] {
        return preview->imageIsExact() && preview->pictureTime() == editor.playheadTime();
    })) << "paused at "
        << editor.playheadTime() << " s";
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
