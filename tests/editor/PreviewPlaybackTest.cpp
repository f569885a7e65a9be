/*
 * Checks how the preview playhead moves in time and what that does to the sound players. The fakes
 * append what they are told to one shared log, and the rig holds the wall clock still until a test
 * moves it, so results depend on chosen numbers and not on real time. A step moves the clock,
 * ticks playback with the current document and writes the playhead back for the next step. The
 * last two tests go through the editor instead, one of them with a real timer over a hand-moved
 * clock.
 */
#include "EditorFixtures.h"
#include "editor/PreviewPlayback.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillorbit {
namespace {

using namespace editor_fixtures;
using namespace std::chrono_literals;

// Shared by the fakes of one rig, so the log also keeps the order of calls across different
// players.
struct Calls {
    QStringList log;  // "source:play 2.5 r1", "click", "key", ...
    QList<double> syncedRates;
};

class FakeTrack : public TimelineAudioPreviewPlayer {
  public:
    FakeTrack(Calls* calls, QString name) : calls_(calls), name_(std::move(name)) {}
    void configure(const std::optional<QUrl>& url) override {
        calls_->log.append(name_ + (url ? ":configure" : ":configure none"));
    }
    void play(double t, float, float rate) override {
        calls_->log.append(QStringLiteral("%1:play %2 r%3").arg(name_).arg(t).arg(rate));
    }
    // Kept out of the log, so tests that compare or count log entries are not disturbed by it. A
    // rate of 0 records that the track was told not to play.
    void sync(double, float, float rate, bool shouldPlay) override {
        calls_->syncedRates.append(shouldPlay ? rate : 0);
    }
    void seek(double t) override {
        calls_->log.append(QStringLiteral("%1:seek %2").arg(name_).arg(t));
    }
    void pause() override { calls_->log.append(name_ + ":pause"); }

  private:
    Calls* calls_;
    QString name_;
};

class FakeClicks : public ClickPreviewPlayer {
  public:
    explicit FakeClicks(Calls* calls) : calls_(calls) {}
    void playClick(float, ClickSoundStyle, const std::optional<QUrl>&) override {
        calls_->log.append(QStringLiteral("click"));
    }
    void playKeyboard(float, KeyboardSoundStyle, const std::optional<QUrl>&) override {
        calls_->log.append(QStringLiteral("key"));
    }
    void stop() override { calls_->log.append(QStringLiteral("clicks:stop")); }

  private:
    Calls* calls_;
};

// `createdSecond` (0 to 59) sets the creation time that ranks overlapping edits: with 1 for a 2×
// range and 2 for a 0.5× range, the 0.5× one is in force where both cover the playhead.
EditAction timedEdit(EditAction::EditType type, double start, double end,
                     std::optional<double> value = std::nullopt, int createdSecond = 0) {
    EditAction a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.startTime = start;
    a.endTime = end;
    a.value = value;
    a.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0, createdSecond), Qt::UTC);
    return a;
}

// A playback clock over fake players with a hand-moved wall clock.
struct Rig {
    // The order of these members matters: the fakes keep a pointer to `calls`, and `playback` is
    // built from `players`, so both must be constructed earlier and destroyed later than what uses
    // them.
    Calls calls;
    PreviewAudioPlayers players{std::make_unique<FakeTrack>(&calls, "source"),
                                std::make_unique<FakeTrack>(&calls, "mic"), nullptr,
                                std::make_unique<FakeClicks>(&calls)};
    std::chrono::steady_clock::time_point now{};
    PreviewPlayback playback{players, [this] { return now; }};
    RecordingProject project;
    QList<CursorFrame> cursor;
    QList<KeyPressEvent> keys;
    double playhead = 0;

    Rig() {
        project.duration = MediaTime::fromSeconds(10);
        project.videoFileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/movie.mov"));
        project.style.clickSoundEnabled = true;
        project.style.keyboardSoundEnabled = true;
    }
    // Built anew for each call, so whatever a test changes in the project, presses or playhead is
    // seen by the next start, tick or seek.
    PlaybackDocument doc() { return {project, cursor, keys, playhead}; }
    void start() { playback.start(doc()); }
    // Advances the wall clock and takes one step.
    double step(std::chrono::duration<double> elapsed) {
        // The cast cuts the time to whole clock ticks, which is one reason why most results are
        // compared with a tolerance.
        now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(elapsed);
        const PreviewPlayback::Step s = playback.tick(doc());
        playhead = s.playhead;
        // The playhead is stored before pausing, so the rig already holds the final position when
        // playback stops.
        if (s.ended) {
            playback.pause();
        }
        return playhead;
    }
    // Matches whole entries, so "click" does not count "clicks:stop".
    qsizetype count(const QString& entry) const { return calls.log.count(entry); }
};

TEST(PreviewPlaybackTest, CutsAreSkipped) {
    RecordingProject project;
    project.duration = MediaTime::fromSeconds(10);
    project.editActions = {timedEdit(EditAction::EditType::cut, 3, 5)};
    // 2.95 + 0.1 is 3.05, which is 0.05 into the cut; that 0.05 is added to the cut's end.
    EXPECT_NEAR(PreviewPlayback::nextPreviewTime(project, 2.95, 0.1), 5.05, 1e-9);
    // Starting inside a cut lands on its end exactly, with no part of the step added.
    EXPECT_DOUBLE_EQ(PreviewPlayback::nextPreviewTime(project, 4, 1.0 / 24), 5);
    EXPECT_DOUBLE_EQ(PreviewPlayback::nextPreviewTime(project, 1, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(PreviewPlayback::nextPreviewTime(project, 9.9, 0.5), 10);
    // Two cuts met in one step: the overshoot is carried past both.
    project.editActions.append(timedEdit(EditAction::EditType::cut, 5.02, 6));
    // The first cut gives 5.05 as before, now 0.03 into the second cut, so the result is 6 + 0.03.
    EXPECT_NEAR(PreviewPlayback::nextPreviewTime(project, 2.95, 0.1), 6.03, 1e-9);
}

TEST(PreviewPlaybackTest, StepsFollowTheSpeedInForceAndAreClampedAfterAStall) {
    Rig rig;
    rig.project.editActions = {timedEdit(EditAction::EditType::speedChange, 1, 3, 2.0, 1),
                               timedEdit(EditAction::EditType::speedChange, 2, 4, 0.5, 2),
                               timedEdit(EditAction::EditType::speedChange, 5, 6, 10.0, 3),
                               timedEdit(EditAction::EditType::speedChange, 7, 8, std::nullopt, 4)};
    struct Case {
        double from;
        double elapsed;
        double expected;
    } cases[] = {
        {0.5, 0.1, 0.6},   // no range
        {1.5, 0.1, 1.7},   // 2×
        {2.5, 0.1, 2.55},  // both cover: the newer 0.5× wins
        {4.0, 0.1, 4.05},  // the range's end counts as inside
        {5.5, 0.1, 5.9},   // 10× plays at 4×
        {7.5, 0.1, 7.6},   // no value: 1×
        {0.5, 2.0, 0.75},  // a 2 s stall moves 0.25 s
        {1.5, 2.0, 2.0},   // ... times the rate
        {0.5, -1.0, 0.5},  // a clock that went back moves nothing
    };
    for (const Case& c : cases) {
        rig.playhead = c.from;
        rig.start();
        EXPECT_NEAR(rig.step(std::chrono::duration<double>(c.elapsed)), c.expected, 1e-9)
            << c.from << " + " << c.elapsed;
        // A start while playing is ignored, so without this pause the next case would not begin
        // afresh.
        rig.playback.pause();
    }
    // The rate reaches the sound players.
    rig.playhead = 1.5;
    // Drops the rates left by the cases above, so the last entry can only come from this run.
    rig.calls.syncedRates.clear();
    rig.start();
    rig.step(40ms);
    ASSERT_FALSE(rig.calls.syncedRates.isEmpty());
    EXPECT_EQ(rig.calls.syncedRates.last(), 2.0f);
}

TEST(PreviewPlaybackTest, StartsOnceAndStopsAtTheEnd) {
    Rig rig;
    QList<bool> playing;
    QObject::connect(&rig.playback, &PreviewPlayback::playingChanged,
                     [&](bool p) { playing.append(p); });
    rig.playhead = 9.9;
    rig.start();
    rig.start();
    EXPECT_EQ(rig.count(QStringLiteral("source:play 9.9 r1")), 1);
    // 1000 ms / 24 is 41.67, rounded to 42.
    EXPECT_EQ(rig.playback.timerInterval(), 42);
    EXPECT_NEAR(rig.step(50ms), 9.95, 1e-9);
    EXPECT_TRUE(rig.playback.isPlaying());
    // 9.95 + 0.1 passes the end at 10. The step then gives 0, ready to play again, and not the 10
    // that `nextPreviewTime` stops at.
    EXPECT_EQ(rig.step(100ms), 0);
    EXPECT_FALSE(rig.playback.isPlaying());
    EXPECT_EQ(rig.playback.timerInterval(), 0);
    EXPECT_TRUE(rig.calls.log.contains(QStringLiteral("source:pause")));
    EXPECT_TRUE(rig.calls.log.contains(QStringLiteral("clicks:stop")));
    // One `true` for two starts: the second start does not announce itself either.
    EXPECT_EQ(playing, (QList<bool>{true, false}));
    // A step after the pause does nothing.
    rig.playhead = 3;
    EXPECT_EQ(rig.step(50ms), 3);

    // With no duration the first step stops at 0.
    Rig empty;
    empty.project.duration = MediaTime::fromSeconds(0);
    empty.start();
    EXPECT_EQ(empty.step(40ms), 0);
    EXPECT_FALSE(empty.playback.isPlaying());

    // Power saving ticks at 12 Hz.
    Rig saving;
    PlaybackDocument doc = saving.doc();
    doc.mode = PreviewRenderMode::powerSaving;
    saving.playback.start(doc);
    EXPECT_EQ(saving.playback.timerInterval(), 83);
}

TEST(PreviewPlaybackTest, ClickAndKeySoundsForPressesPassed) {
    Rig rig;
    rig.cursor = {sample(1.0, 0, 0, true, CursorFrame::ClickType::leftDown),
                  sample(1.05, 0, 0, true, CursorFrame::ClickType::leftDown),
                  sample(1.1, 0, 0, false, CursorFrame::ClickType::leftUp),
                  sample(2.0, 0, 0, true, CursorFrame::ClickType::leftDown)};
    rig.keys = {key(3.0), key(3.03), key(3.5)};
    rig.playhead = 1.0;  // a press exactly at `from` does not sound
    rig.start();
    rig.step(60ms);
    EXPECT_EQ(rig.count("click"), 1);  // 1.05 only
    rig.step(100ms);
    EXPECT_EQ(rig.count("click"), 1);  // the release never clicks
    rig.playhead = 1.75;
    // 250 ms is the most one step may move, and 1.75 + 0.25 is exact in binary, so the playhead
    // meets the press with no rounding.
    rig.step(250ms);  // lands exactly on 2.0: sounds
    EXPECT_EQ(rig.playhead, 2.0);
    EXPECT_EQ(rig.count("click"), 2);

    rig.playhead = 2.99;
    rig.step(20ms);
    rig.step(20ms);
    EXPECT_EQ(rig.count("key"), 1);  // 3.03 is 0.03 after 3.0
    rig.playhead = 3.45;
    rig.step(100ms);
    // 3.5 is well clear of the last key that sounded, at 3.0.
    EXPECT_EQ(rig.count("key"), 2);

    // At most one click per step; presses 0.05 s apart sound once; after a seek the next
    // press sounds again.
    rig.playhead = rig.playback.seek(0.9, rig.doc());
    rig.step(250ms);  // passes 1.0 and 1.05
    EXPECT_EQ(rig.count("click"), 3);
    // Setting the playhead directly, unlike a seek, keeps the memory of the last press that
    // sounded. The step to 1.06 passes 1.05 again, too close to that press to click.
    rig.playhead = 1.02;
    rig.step(40ms);
    EXPECT_EQ(rig.count("click"), 3);
    rig.playhead = rig.playback.seek(1.02, rig.doc());
    rig.step(40ms);
    EXPECT_EQ(rig.count("click"), 4);

    // With the click sound off nothing plays.
    rig.project.style.clickSoundEnabled = false;
    // The step to 2.1 passes the press at 2.0, which did click earlier in this test.
    rig.playhead = 1.9;
    rig.step(200ms);
    EXPECT_EQ(rig.count("click"), 4);
}

TEST(PreviewPlaybackTest, SeekClampsAndMovesThePlayers) {
    // A NaN compares false with both limits, so an ordinary clamp would let it through; the
    // infinities do clamp to the ends.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double asked, playhead;
    };
    for (const Case& c :
         {Case{-3, 0}, Case{20, 10}, Case{4.5, 4.5}, Case{nan, 0}, Case{-inf, 0}, Case{inf, 10}}) {
        SCOPED_TRACE(c.asked);
        // A new rig for each case, so the log holds the calls of this one seek.
        Rig rig;
        EXPECT_EQ(rig.playback.seek(c.asked, rig.doc()), c.playhead);
        // The whole log is compared: a seek while stopped moves both tracks, source first, and
        // neither plays nor pauses anything.
        EXPECT_EQ(rig.calls.log, (QStringList{QStringLiteral("source:seek %1").arg(c.playhead),
                                              QStringLiteral("mic:seek %1").arg(c.playhead)}));
        EXPECT_FALSE(rig.playback.isPlaying());
    }
}

TEST(PreviewPlaybackTest, TheEditorsSeekToATimeThatIsNotANumberGoesToTheStart) {
    const auto folder = ProjectFolder::make();
    const auto editor = openSynchronously(folder->project);
    editor->seek(2);
    // Makes sure the playhead has left 0, or the check after the NaN would pass even if that seek
    // did nothing.
    ASSERT_EQ(editor->playheadTime(), 2);
    editor->seek(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(editor->playheadTime(), 0);
}

TEST(PreviewPlaybackTest, TheEditorPlaysOnItsTimerAndPausesAtTheEnd) {
    const auto folder = ProjectFolder::make();
    RecordingProject p = folder->project;
    p.duration = MediaTime::fromSeconds(0.3);
    // Captured by reference in the clock below, so it must be declared before the editor in order
    // to outlive it.
    auto now = std::chrono::steady_clock::now();
    EditorServices services;
    services.playbackClock = [&] { return now; };
    const auto editor = openSynchronously(p, std::move(services));
    // At the end the playhead is back at 0 before playing stops.
    QList<double> playheadWhenStopped;
    // The signal is read for its moment: the playhead is noted as playing stops, which shows
    // whether a listener would see 0 or a position near the end.
    QObject::connect(editor.get(), &EditorVM::isPlayingChanged, [&] {
        if (!editor->isPlaying()) {
            playheadWhenStopped.append(editor->playheadTime());
        }
    });
    editor->seek(0.1);
    EXPECT_DOUBLE_EQ(editor->playheadTime(), 0.1);
    editor->togglePlayback();
    EXPECT_TRUE(editor->isPlaying());
    now += 100ms;
    // The timer fires in real time, but ticks find no time elapsed until `now` moves. The first
    // tick after the change adds the whole 0.1 s and later ones add nothing, so the playhead rests
    // at 0.2 however long the wait takes.
    ASSERT_TRUE(waitFor([&] { return editor->playheadTime() > 0.15; }));
    EXPECT_NEAR(editor->playheadTime(), 0.2, 1e-9);
    // 0.2 + 0.2 passes the 0.3 s duration, so the next tick ends playback.
    now += 200ms;
    ASSERT_TRUE(waitFor([&] { return !editor->isPlaying(); }));
    EXPECT_EQ(editor->playheadTime(), 0);
    // A single entry also proves that the stop was announced once.
    EXPECT_EQ(playheadWhenStopped, QList<double>{0});
}

}  // namespace
}  // namespace quillorbit
