// The preview session: answers come later with their tickets, a stale generation is dropped,
// frames are composed ahead of the playhead while playing, and a seek gets a stand-in first and
// then the exact frame.
#include "EditorFixtures.h"
#include "NumberedPreviewCompositor.h"
#include "editor/PreviewFrameLookups.h"
#include "editor/PreviewFrameReader.h"

#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        QObject::connect(&session, &PreviewSession::frameReady,
                         [this](const PreviewTicket& t, const QImage& frame, bool exact) {
                             answers.push_back({t, frame, exact});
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

TEST(PreviewSessionTest, PlayingComposesAheadAndEveryFrameIsTheOneAtThePlayhead) {
    ASSERT_FALSE(counterMovie().isEmpty());
    SessionRig rig(std::make_unique<NumberedPreviewCompositor>(),
                   std::make_unique<PreviewFrameReader>(counterMovie()));
    PreviewFrameReader reference(counterMovie());
    rig.play(1.0);
    ASSERT_TRUE(rig.session.isPlaying());
    const PreviewTicket start = rig.session.request(1.0);
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(start); }));
    // Nothing more is asked for, yet the next frames are composed on the session's thread.
    ASSERT_TRUE(waitFor([&] {
        for (int k = 1; k <= PreviewSession::kAheadFrames; ++k) {
            if (!rig.session.isCached(grid(1.0 + k / 24.0))) {
                return false;
            }
        }
        return true;
    }));
    const qint64 seeksBefore = rig.reader->seekCount();

    // A second of playback at 24 ticks: each answer is the movie's frame at its own time, each
    // differs from the one before, and the reader decodes on without a seek.
    QImage previous = rig.exactAnswer(start);
    for (int k = 1; k <= 24; ++k) {
        const double t = 1.0 + k / 24.0;
        const PreviewTicket tick = rig.session.request(t);
        EXPECT_EQ(tick.generation, start.generation) << "sequential playback, not a seek";
        ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(tick); })) << t;
        const QImage shown = rig.exactAnswer(tick);
        EXPECT_EQ(shown, reference.frameAt(grid(t))) << t;
        EXPECT_NE(shown, previous) << t;
        previous = shown;
    }
    EXPECT_EQ(rig.reader->seekCount(), seeksBefore);
    EXPECT_EQ(rig.session.droppedAnswerCount(), 0);

    // A tick between two grid times, past the frames composed ahead: the frame of its grid time
    // stands in once drawn, and the tick's own frame follows.
    const double between = grid(2.4) + 0.01;
    const PreviewTicket late = rig.session.request(between);
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(late); }));
    const std::vector<Answer> lateAnswers = rig.answersTo(late);
    ASSERT_EQ(lateAnswers.size(), 2U);
    EXPECT_FALSE(lateAnswers[0].exact);
    EXPECT_EQ(lateAnswers[0].frame, reference.frameAt(grid(between)));

    // Paused, nothing is composed ahead any more.
    rig.session.playback().pause();
    const PreviewTicket paused = rig.session.request(3.0);
    ASSERT_TRUE(waitFor([&] { return rig.answeredExactly(paused); }));
    spin(100);
    EXPECT_FALSE(rig.session.isCached(grid(3.0 + 1 / 24.0)));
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
