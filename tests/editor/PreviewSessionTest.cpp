// The preview session: answers come later with their tickets, a stale generation is dropped,
// while playing grid frames are composed ahead of the playhead and the pictures answered never go
// back in time nor fall further behind than about one compose time, and at rest (after a seek, or
// once the clock stops) the frame composed at the exact time is answered, after a stand-in.
#include "EditorFixtures.h"
#include "NumberedPreviewCompositor.h"
#include "editor/PreviewFrameLookups.h"
#include "editor/PreviewFrameReader.h"

#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace quillorbit {
namespace {

using namespace editor_fixtures;
using testing::NumberedPreviewCompositor;

constexpr PreviewRenderMode kMode = PreviewRenderMode::performance;  // a 24 fps grid

double grid(double seconds) {
    return PreviewFrameLookups::gridTime(seconds, kMode);
}

// A 320 × 180 movie of 4 s at 30 fps whose every frame differs (a running counter), a key frame
// every second; made once per test program.
const QString& counterMovie() {
    static QTemporaryDir dir;
    static const QString movie = [] {
        const QString path = dir.filePath(QStringLiteral("counter.mov"));
        const int status = QProcess::execute(
            QStringLiteral("ffmpeg"),
            {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x180:r=30:d=4", "-c:v",
             "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", path});
        return status == 0 ? path : QString();
    }();
    return movie;
}

RecordingProject project() {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.duration = MediaTime::fromSeconds(4);
    p.sourceRect = Rect(0, 0, 320, 180);
    return p;
}

// Every answer the session delivered, in order.
struct Answer {
    PreviewTicket ticket;
    QImage frame;
    bool exact = false;
    double frameSeconds = 0;  // the time the frame was composed for
};

struct SessionRig {
    PreviewSession session{PreviewAudioPlayers(nullptr, nullptr, nullptr, nullptr)};
    RecordingProject document = project();
    std::vector<Answer> answers;
    PreviewFrameReader* reader = nullptr;

    explicit SessionRig(std::unique_ptr<PreviewCompositor> compositor,
                        std::unique_ptr<PreviewFrameReader> source = nullptr) {
        reader = source.get();
        session.setDocumentSource([this] {
            PreviewDocument doc;
            doc.tracks.project = document;
            doc.tracks.sourceSize = Size{320, 180};
            doc.mode = kMode;
            return doc;
        });
        session.setMedia(std::move(source), nullptr, std::move(compositor));
        QObject::connect(
            &session, &PreviewSession::frameReady,
            [this](const PreviewTicket& t, const QImage& frame, bool exact, double frameSeconds) {
                answers.push_back({t, frame, exact, frameSeconds});
            });
    }
    // The answers to `ticket` so far.
    std::vector<Answer> answersTo(const PreviewTicket& ticket) const {
        std::vector<Answer> found;
        for (const Answer& a : answers) {
            if (a.ticket.id == ticket.id) {
                found.push_back(a);
            }
        }
        return found;
    }
    bool answeredExactly(const PreviewTicket& ticket) const {
        for (const Answer& a : answersTo(ticket)) {
            if (a.exact) {
                return true;
            }
        }
        return false;
    }
    QImage exactAnswer(const PreviewTicket& ticket) const {
        for (const Answer& a : answersTo(ticket)) {
            if (a.exact) {
                return a.frame;
            }
        }
        return {};
    }
    // The answer to `ticket` with a frame composed for `frameSeconds`, when it came.
    std::optional<Answer> answerAt(const PreviewTicket& ticket, double frameSeconds) const {
        for (const Answer& a : answersTo(ticket)) {
            if (a.frameSeconds == frameSeconds) {
                return a;
            }
        }
        return std::nullopt;
    }
    void play(double from) { session.playback().start({document, {}, {}, from, kMode}); }
};

// Numbered pictures, each held until the test lets it go.
class HeldCompositor final : public PreviewCompositor {
  public:
    HeldCompositor(QSemaphore& entered, QSemaphore& go) : entered_(entered), go_(go) {}
    void setReaders(VideoFrameReader*, VideoFrameReader*) override {}
    void clearCaches() override {}
    Drawing prepare(double seconds, const PreviewFrameState& state) override {
        asked_ = seconds;
        entered_.release();
        go_.acquire();
        return numbered_.prepare(seconds, state);
    }
    // The time of the frame entered last (read once `entered` is acquired).
    double asked() const { return asked_; }

  private:
    QSemaphore& entered_;
    QSemaphore& go_;
    NumberedPreviewCompositor numbered_;
    double asked_ = -1;
};

TEST(PreviewSessionTest, AnswersComeLaterWithTheirTicketAndAStaleGenerationIsDropped) {
    QSemaphore entered;
    QSemaphore go;
    auto compositor = std::make_unique<HeldCompositor>(entered, go);
    const HeldCompositor* held = compositor.get();
    SessionRig rig(std::move(compositor));
    EXPECT_TRUE(rig.session.isIdle());
    const PreviewTicket first = rig.session.request(1.0);
    EXPECT_TRUE(rig.answers.empty());  // never inside the request
    EXPECT_FALSE(rig.session.isIdle());
    ASSERT_TRUE(entered.tryAcquire(1, 5000));  // the session's thread composes 1.0 s
    // A seek while the first frame is composed: a new generation, the first answer is stale.
    const PreviewTicket second = rig.session.request(2.0);
    EXPECT_GT(second.id, first.id);
    EXPECT_GT(second.generation, first.generation);
    go.release(2);
    // The two frames may be drawn at once, so the stale answer may come last.
    ASSERT_TRUE(waitFor(
        [&] { return rig.answeredExactly(second) && rig.session.droppedAnswerCount() == 1; }));
    EXPECT_TRUE(rig.answersTo(first).empty());
    EXPECT_EQ(NumberedPreviewCompositor::number(rig.exactAnswer(second)), 48);  // 2 s × 24
    ASSERT_TRUE(entered.tryAcquire(1, 5000));                                   // 2 s was composed

    // A cached frame is answered exactly, still later, and composes nothing.
    const qint64 composed = rig.session.composedFrameCount();
    const PreviewTicket again = rig.session.request(2.0);
    EXPECT_TRUE(rig.answersTo(again).empty());
    ASSERT_TRUE(waitFor([&] { return !rig.answersTo(again).empty(); }));
    ASSERT_EQ(rig.answersTo(again).size(), 1U);
    EXPECT_TRUE(rig.answersTo(again).front().exact);
    EXPECT_EQ(rig.session.composedFrameCount(), composed);

    // A time between two grid times is composed for itself: the frame of 2 s only stands in.
    const PreviewTicket between = rig.session.request(2.01);
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    EXPECT_EQ(held->asked(), 2.01);
    go.release();
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(between); }));
    EXPECT_FALSE(rig.answersTo(between).front().exact);

    // A change of the document drops what is cached and what is owed.
    const PreviewTicket owed = rig.session.request(3.0);
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    rig.session.documentChanged();
    EXPECT_FALSE(rig.session.isIdle());  // the dropped frame is still being composed
    go.release();
    const PreviewTicket redrawn = rig.session.request(2.0);
    EXPECT_GT(redrawn.generation, owed.generation);
    go.release();
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(redrawn); }));
    for (const Answer& a : rig.answersTo(owed)) {
        EXPECT_FALSE(a.exact);  // at most the stand-in sent at once, never the owed frame
    }
    EXPECT_FALSE(rig.session.isCached(grid(3.0)));
    // 2 s composed again, beside the dropped 3 s (whose drawing may finish after the answer).
    EXPECT_TRUE(waitFor([&] { return rig.session.composedFrameCount() >= composed + 2; }));
    EXPECT_TRUE(waitFor([&] { return rig.session.isIdle(); }));
}

TEST(PreviewSessionTest, PlayingComposesGridFramesAheadAndAnswersEachTickWithTheOneItReached) {
    ASSERT_FALSE(counterMovie().isEmpty());
    SessionRig rig(std::make_unique<NumberedPreviewCompositor>(),
                   std::make_unique<PreviewFrameReader>(counterMovie()));
    PreviewFrameReader reference(counterMovie());
    const PreviewTicket start = rig.session.request(1.0);
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(start); }));
    rig.play(1.0);
    ASSERT_TRUE(rig.session.isPlaying());
    // Nothing more is asked for, yet the next grid frames are composed on the session's thread.
    ASSERT_TRUE(waitFor([&] {
        for (int k = 1; k <= PreviewSession::kAheadFrames; ++k) {
            if (!rig.session.isCached(grid(1.0 + k / 24.0))) {
                return false;
            }
        }
        return true;
    }));
    const qint64 seeksBefore = rig.reader->seekCount();

    // A second of playback at 24 ticks: each tick is answered with the movie's frame at its grid
    // time, each differs from the one before, and the reader decodes on without a seek.
    QImage previous = rig.exactAnswer(start);
    for (int k = 1; k <= 24; ++k) {
        const double t = 1.0 + k / 24.0;
        // Composed ahead, before the playhead gets there.
        ASSERT_TRUE(waitFor([&] { return rig.session.isCached(grid(t)); })) << t;
        const PreviewTicket tick = rig.session.request(t);
        EXPECT_EQ(tick.generation, start.generation) << "sequential playback, not a seek";
        ASSERT_TRUE(waitFor([&] { return rig.answerAt(tick, grid(t)).has_value(); })) << t;
        const QImage shown = rig.answerAt(tick, grid(t))->frame;
        EXPECT_EQ(shown, reference.frameAt(grid(t))) << t;
        EXPECT_NE(shown, previous) << t;
        previous = shown;
    }
    EXPECT_EQ(rig.reader->seekCount(), seeksBefore);
    EXPECT_EQ(rig.session.droppedAnswerCount(), 0);

    // A tick between two grid times, past the frames composed ahead: a grid frame the playhead
    // has reached answers it (not the exact frame), and nothing is composed at its own time
    // while the clock runs.
    const double between = grid(2.4) + 0.01;
    const PreviewTicket late = rig.session.request(between);
    ASSERT_TRUE(waitFor([&] { return !rig.answersTo(late).empty(); }));
    for (const Answer& a : rig.answersTo(late)) {
        EXPECT_FALSE(a.exact);
        EXPECT_EQ(a.frameSeconds, grid(a.frameSeconds));
        // The session takes the playhead to move on between ticks, by one tick at most.
        EXPECT_LE(a.frameSeconds, grid(between + 1 / 24.0));
        EXPECT_EQ(a.frame, reference.frameAt(a.frameSeconds));
    }
    spin(100);
    EXPECT_FALSE(rig.answeredExactly(late));
    EXPECT_FALSE(rig.session.isCached(between));
    // The times of the frames answered while playing never went back.
    std::vector<double> times;
    for (const Answer& a : rig.answers) {
        if (a.ticket.id > start.id) {
            times.push_back(a.frameSeconds);
        }
    }
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));

    // The clock stops: the newest tick gets the frame composed at its exact time.
    rig.session.playback().pause();
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(late); }));
    EXPECT_TRUE(rig.session.isCached(between));

    // Paused, nothing is composed ahead any more.
    const PreviewTicket paused = rig.session.request(3.0);
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(paused); }));
    spin(100);
    EXPECT_FALSE(rig.session.isCached(grid(3.0 + 1 / 24.0)));
}

// A compositor slower than playback: each frame's pictures take `prepareMs` to read, so fewer
// frames can be composed than the playhead passes. Records what it was asked for.
class SlowCompositor final : public PreviewCompositor {
  public:
    struct Asked {
        double seconds = 0;
        double playhead = 0;  // where the playhead was when the session asked
    };
    SlowCompositor(int prepareMs, const std::atomic<double>& playhead)
        : prepareMs_(prepareMs), playhead_(playhead) {}
    void setReaders(VideoFrameReader*, VideoFrameReader*) override {}
    void clearCaches() override {}
    Drawing prepare(double seconds, const PreviewFrameState& state) override {
        const auto started = std::chrono::steady_clock::now();
        {
            const std::scoped_lock lock(mutex_);
            asked_.push_back({seconds, playhead_.load()});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(prepareMs_));
        Drawing drawing = numbered_.prepare(seconds, state);
        return [this, drawing, started] {
            std::optional<QImage> frame = drawing();
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const std::scoped_lock lock(mutex_);
            longest_ = std::max(longest_, took);
            return frame;
        };
    }
    std::vector<Asked> asked() const {
        const std::scoped_lock lock(mutex_);
        return asked_;
    }
    // The longest time from a frame's preparation to the end of its drawing, in seconds.
    double longestCompose() const {
        const std::scoped_lock lock(mutex_);
        return longest_;
    }

  private:
    const int prepareMs_;
    const std::atomic<double>& playhead_;
    NumberedPreviewCompositor numbered_;
    mutable std::mutex mutex_;
    std::vector<Asked> asked_;
    double longest_ = 0;
};

// Playback driven by the real clock, with frames that take longer to compose than a tick: the
// session composes for where the playhead will be and skips what it cannot show in time, so the
// pictures answered keep their order, keep up with the playhead within a few compose times and
// never stand still, and no work piles up behind the playhead.
TEST(PreviewSessionTest, FallingBehindSkipsAheadInsteadOfQueueing) {
    constexpr int kPrepareMs = 90;  // about 11 frames a second against 24 ticks
    std::atomic<double> playhead{0.5};
    auto compositor = std::make_unique<SlowCompositor>(kPrepareMs, playhead);
    const SlowCompositor* slow = compositor.get();
    SessionRig rig(std::move(compositor));
    const PreviewTicket start = rig.session.request(0.5);
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(start); }));
    const size_t askedAtRest = slow->asked().size();

    // The clock's ticks move the playhead and ask for its frame, as the editor does.
    const QList<CursorFrame> cursor;
    const QList<KeyPressEvent> keys;
    double shownTime = 0.5;
    double worstLag = 0;
    int ticks = 0;
    double longestTickGap = 0;  // how late the clock itself came
    auto lastTick = std::chrono::steady_clock::now();
    QObject::connect(&rig.session, &PreviewSession::frameReady,
                     [&](const PreviewTicket&, const QImage&, bool, double frameSeconds) {
                         shownTime = frameSeconds;
                     });
    QObject::connect(&rig.session.playback(), &PreviewPlayback::tickDue, [&] {
        const PreviewPlayback::Step step =
            rig.session.playback().tick({rig.document, cursor, keys, playhead.load(), kMode});
        playhead = step.playhead;
        worstLag = std::max(worstLag, playhead.load() - shownTime);
        const auto now = std::chrono::steady_clock::now();
        if (ticks > 0) {
            longestTickGap =
                std::max(longestTickGap, std::chrono::duration<double>(now - lastTick).count());
        }
        lastTick = now;
        ++ticks;
        (void)rig.session.request(playhead);
    });
    rig.play(0.5);
    spin(2000);
    // What was answered and composed while playing, before the clock stops.
    const std::vector<Answer> answered = rig.answers;
    const std::vector<SlowCompositor::Asked> asked = slow->asked();
    rig.session.playback().pause();
    const double played = playhead.load() - 0.5;
    ASSERT_GT(played, 1.0);
    ASSERT_GT(ticks, 20);

    // The frame times answered while playing never went back, and only grid frames were made.
    std::vector<double> times;
    for (const Answer& a : answered) {
        if (a.ticket.id > start.id) {
            times.push_back(a.frameSeconds);
        }
    }
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << ::testing::PrintToString(times);
    const std::vector<SlowCompositor::Asked> whilePlaying(asked.begin() + askedAtRest, asked.end());
    for (const SlowCompositor::Asked& a : whilePlaying) {
        EXPECT_EQ(a.seconds, grid(a.seconds)) << "a frame off the grid while playing";
        // Composed for where the playhead was going, not for a time it had passed.
        EXPECT_GE(a.seconds, a.playhead - 1 / 24.0) << "composed for a time already passed";
    }
    // No backlog: about as many frames were composed as there was time for, far fewer than the
    // ticks asked for.
    const double compose = slow->longestCompose();
    EXPECT_LE(static_cast<double>(whilePlaying.size()), 2.2 / (kPrepareMs / 1000.0) + 2);
    EXPECT_LT(static_cast<int>(whilePlaying.size()), ticks);
    // The picture keeps up with the playhead within a few compose times and two ticks of the
    // clock (as late as they came).
    const double bound = 3 * compose + 2 * longestTickGap;
    std::printf(
        "%.2f s played in %d ticks (up to %.0f ms apart): %zu frames composed, %zu shown, "
        "compose time up to %.0f ms, the picture at most %.0f ms behind (bound %.0f ms)\n",
        played, ticks, longestTickGap * 1000, whilePlaying.size(),
        std::set<double>(times.begin(), times.end()).size(), compose * 1000, worstLag * 1000,
        bound * 1000);
    EXPECT_LE(worstLag, bound) << "compose time " << compose << " s, ticks up to " << longestTickGap
                               << " s apart";
    std::set<double> distinct(times.begin(), times.end());
    EXPECT_GE(static_cast<double>(distinct.size()), played / bound) << "the picture stood still";

    // Stopped: the exact frame at the playhead follows.
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(rig.answers.begin(), rig.answers.end(), [&](const Answer& a) {
            return a.exact && a.frameSeconds == playhead.load() && a.ticket.id > start.id;
        });
    }));
}

TEST(PreviewSessionTest, ASeekShowsTheNearestFrameAtOnceThenTheExactOne) {
    ASSERT_FALSE(counterMovie().isEmpty());
    SessionRig rig(std::make_unique<NumberedPreviewCompositor>(),
                   std::make_unique<PreviewFrameReader>(counterMovie()));
    PreviewFrameReader reference(counterMovie());
    const PreviewTicket first = rig.session.request(0.5);
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(first); }));
    EXPECT_EQ(rig.exactAnswer(first), reference.frameAt(grid(0.5)));

    const PreviewTicket seek = rig.session.request(3.3);
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(seek); }));
    const std::vector<Answer> answers = rig.answersTo(seek);
    ASSERT_EQ(answers.size(), 2U);
    EXPECT_FALSE(answers[0].exact);
    EXPECT_EQ(answers[0].frame, rig.exactAnswer(first));  // the one frame at hand
    EXPECT_EQ(answers[1].frame, reference.frameAt(grid(3.3)));
    EXPECT_EQ(rig.session.composedFrameCount(), 2);
    // The blocking form for commands gives the same frame.
    const std::optional<QImage> now = rig.session.frameNow(grid(3.3));
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, answers[1].frame);
}

}  // namespace
}  // namespace quillorbit
