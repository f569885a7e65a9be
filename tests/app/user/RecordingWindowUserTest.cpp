// Recording as a user does it: the setup sheet and the main window keep out of the recorded
// picture from its first frame, even after an editing session grew the window to the screen;
// the shortcuts that pause and stop the recording are not keys of it; what the user does on
// the program's own window is recorded once; and the editor the stop opens takes the keys as
// one opened from the library.

#include "UserSession.h"

#include "app/MainWindow.h"
#include "editor/EditorVM.h"
#include "model/CursorRecording.h"
#include "model/KeyPressEvent.h"
#include "platform/MediaTestSupport.h"
#include "recording/RecordingVM.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/home/HomeDashboard.h"
#include "ui/home/HomeView.h"
#include "ui/home/RecordingOverlay.h"
#include "ui/home/SourcePickerSheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// New Recording on the dashboard, `notes` typed as the speaker notes when given, then Start
// Recording in the sheet; waits until the recording runs.
void startRecording(UserSession& s, const QString& notes = {}) {
    s.click(s.home().dashboard()->newRecordingButton());
    SourcePickerSheet* sheet = nullptr;
    ASSERT_TRUE(UserSession::waitFor([&] {
        sheet = s.find<SourcePickerSheet>();
        return sheet && sheet->startButton()->isEnabled();
    })) << "the setup sheet cannot start";
    UserSession::settle(200);
    if (!notes.isEmpty()) {
        auto* field = s.find<QPlainTextEdit>();
        ASSERT_TRUE(field && field->accessibleName() == "Speaker Notes");
        s.click(field);
        s.type(notes);
        ASSERT_TRUE(
            UserSession::waitFor([&] { return s.home().recordingVM().speakerNotes() == notes; }));
    }
    s.click(sheet->startButton());
    ASSERT_TRUE(UserSession::waitFor([&] { return s.home().recordingVM().isRecording(); }))
        << "the recording did not start";
}

// Waits for the recording to finish and returns its project.
RecordingProject finishedRecording(UserSession& s) {
    RecordingVM& vm = s.home().recordingVM();
    EXPECT_TRUE(UserSession::waitFor([&] { return vm.finishedProject().has_value(); },
                                     std::chrono::seconds(60)))
        << "the recording did not finish";
    return vm.finishedProject().value_or(RecordingProject());
}

// The recording's keys as they are shown, in order.
QStringList keysShown(const RecordingProject& project) {
    QStringList shown;
    for (const KeyPressEvent& e :
         KeyPressEvent::readFile(project.keyEventsFileURL.value_or(QUrl()).toLocalFile())) {
        shown << e.displayString;
    }
    return shown;
}

// The movie's first frame, then its last `seconds` at four frames a second, all at a quarter
// of their size.
QList<QImage> firstAndLastFrames(const QString& movie, double seconds, const QString& folder) {
    ffmpeg({"-i", movie, "-frames:v", "1", "-vf", "scale=iw/4:ih/4",
            folder + QStringLiteral("/first.png")});
    ffmpeg({"-sseof", QString::number(-seconds), "-i", movie, "-vf", "fps=4,scale=iw/4:ih/4",
            folder + QStringLiteral("/frame%02d.png")});
    QList<QImage> images{QImage(folder + QStringLiteral("/first.png"))};
    for (const QString& name : QDir(folder).entryList({QStringLiteral("frame*.png")})) {
        images << QImage(folder + QLatin1Char('/') + name);
    }
    return images;
}

// What of the picture is not the desktop (black on the test session).
QRect windowsIn(const QImage& frame) {
    QRect box;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) > 40) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// The movie's first `count` frames, then its frame at `seconds`, whole.
QList<QImage> firstFramesAndOneAt(const QString& movie, int count, double seconds,
                                  const QString& folder) {
    ffmpeg({"-i", movie, "-frames:v", QString::number(count),
            folder + QStringLiteral("/first%02d.png")});
    ffmpeg({"-ss", QString::number(seconds), "-i", movie, "-frames:v", "1",
            folder + QStringLiteral("/at.png")});
    QList<QImage> images;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("first*.png")})) {
        images << QImage(folder + QLatin1Char('/') + name);
    }
    images << QImage(folder + QStringLiteral("/at.png"));
    return images;
}

// How many pixels of `area` differ between two frames of a movie by more than its compression
// changes them.
int pixelsChanged(const QImage& a, const QImage& b, const QRect& area) {
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())}) > 64) {
                ++changed;
            }
        }
    }
    return changed;
}

}  // namespace

TEST(RecordingWindowUser, AfterAnEditingSessionTheRecordingShowsOnlyTheControlsCard) {
    UserSession s([](UserSession& session) { session.storeCountingRecording("Earlier"); });
    const QSize homeSize = s.window().size();
    s.openRecording("Earlier");  // the window grows to the screen
    QAbstractButton* close = s.button("Close Editor");
    ASSERT_TRUE(close);
    s.click(close);
    ASSERT_TRUE(
        UserSession::waitFor([&] { return s.home().content() == HomeView::Content::dashboard; }));
    // The window manager applies the frame in its own time.
    EXPECT_TRUE(UserSession::waitFor([&] { return s.window().size() == homeSize; }))
        << "closing the editor gives the home size back: the window is "
        << s.window().size().width() << "×" << s.window().size().height();

    startRecording(s);
    // The controls alone, in the top-right corner, above other windows, once the window
    // manager has placed them.
    const QRect screen(0, 0, 1920, 1080);
    const auto cardInTheCorner = [&] {
        const QRect card = s.window().frameGeometry();
        const QSize controls = s.home().recordingControls()->size();
        return card.width() <= controls.width() + 40 && card.height() <= controls.height() + 40 &&
               screen.contains(card) && card.left() > screen.width() / 2 &&
               card.top() < screen.height() / 2;
    };
    EXPECT_TRUE(UserSession::waitFor(cardInTheCorner));
    const QRect card = s.window().frameGeometry();
    EXPECT_LE(card.width(), s.home().recordingControls()->width() + 40);
    EXPECT_LE(card.height(), s.home().recordingControls()->height() + 40);
    EXPECT_TRUE(screen.contains(card));
    EXPECT_GT(card.left(), screen.width() / 2);
    EXPECT_LT(card.top(), screen.height() / 2);
    // Two seconds of recording, counted by the recording itself.
    EXPECT_TRUE(
        UserSession::waitFor([&] { return s.home().recordingVM().recordingDuration() >= 2; }));
    if (const QByteArray shots = qgetenv("QO_SHOTS_DIR"); !shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        s.screenshot(card).save(QString::fromLocal8Bit(shots) + "/recording-controls.png");
    }
    s.click(s.home().recordingControls()->stopButton());
    const RecordingProject project = finishedRecording(s);

    // From the first frame on, the recorded frames show the desktop and the card alone: the
    // setup sheet and the window's home frame left the screen before the capture began.
    const QList<QImage> recorded =
        firstAndLastFrames(project.videoFileURL.toLocalFile(), 0.75, s.folder().path());
    ASSERT_GE(recorded.size(), 3);
    for (qsizetype i = 0; i < recorded.size(); ++i) {
        ASSERT_FALSE(recorded[i].isNull());
        const QRect shown = windowsIn(recorded[i]);
        const QRect full(shown.topLeft() * 4, shown.size() * 4);
        SCOPED_TRACE(i == 0 ? "the first frame" : "a last frame");
        EXPECT_LE(full.width(), card.width() + 8)
            << "in the picture: " << full.width() << "x" << full.height();
        EXPECT_LE(full.height(), card.height() + 8);
        EXPECT_TRUE(full.isEmpty() || card.adjusted(-8, -8, 8, 8).contains(full))
            << "in the picture at " << full.x() << "," << full.y() << ", the card at " << card.x()
            << "," << card.y();
    }
}

// The recording's first frame shows the card of the recording that begins: the controls alone,
// at the card's own size whatever the home screen showed before, with the time at 00:00 and not
// the time an earlier recording of the session reached. Its two recordings take as long as the
// rest of the window's cases: a suite of its own, run in a process of its own.
TEST(RecordingWindowFirstFrameUser, TheFirstFrameShowsTheNewRecordingsCardAtItsOwnSize) {
    struct Case {
        const char* name;
        bool earlierRecording;  // one made and closed in the same session before
    };
    for (const Case& c : {Case{"the first recording, of an empty library", false},
                          Case{"the second recording of a session", true}}) {
        SCOPED_TRACE(c.name);
        UserSession s;
        RecordingVM& vm = s.home().recordingVM();
        RecordingOverlay* card = s.home().recordingControls();
        // The notes are a wrapped line on the card, as the empty library has wrapped text: the
        // window is the card's size all the same.
        const QString notes = QStringLiteral("Intro first");
        if (c.earlierRecording) {
            startRecording(s, notes);
            ASSERT_TRUE(UserSession::waitFor([&] { return vm.recordingDuration() >= 2; },
                                             std::chrono::seconds(30)));
            s.click(card->stopButton());
            finishedRecording(s);
            s.editorOnScreen();
            s.click(s.button("Close Editor"));
            ASSERT_TRUE(UserSession::waitFor([&] {
                return s.home().content() == HomeView::Content::dashboard &&
                       !s.home().isRefreshing();
            }));
        }
        ASSERT_EQ(s.home().recentProjects().isEmpty(), !c.earlierRecording);

        startRecording(s, c.earlierRecording ? QString() : notes);
        ASSERT_EQ(vm.speakerNotes(), notes);
        ASSERT_TRUE(UserSession::waitFor([&] { return vm.recordingDuration() >= 1; },
                                         std::chrono::seconds(30)));
        // The card with the margin its shadow is drawn in.
        const QSize cardSize =
            card->size().grownBy(card->parentWidget()->layout()->contentsMargins());
        const QRect window = s.window().frameGeometry();
        EXPECT_EQ(window.width(), cardSize.width());
        EXPECT_EQ(window.height(), cardSize.height()) << "the card is " << cardSize.height();
        const QRect time(card->timeLabel()->mapToGlobal(QPoint(0, 0)), card->timeLabel()->size());
        s.click(card->stopButton());
        const QString movie = finishedRecording(s).videoFileURL.toLocalFile();

        // The controller counts the first second from a moment after the capture began: a
        // quarter of a second in, the time reads 00:00.
        QList<QImage> frames = firstFramesAndOneAt(movie, 6, 0.25, s.folder().path());
        ASSERT_EQ(frames.size(), 7);
        const QImage zero = frames.takeLast();
        const QImage* firstWithCard = nullptr;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(frames[i].width(), 1920);
            ASSERT_EQ(frames[i].height(), 1080);
            const QRect shown = windowsIn(frames[i]);
            EXPECT_TRUE(shown.isEmpty() ||
                        QRect(window.topLeft(), cardSize).adjusted(-2, -2, 2, 2).contains(shown))
                << "in frame " << i << ": " << shown.width() << "x" << shown.height() << " at "
                << shown.x() << "," << shown.y();
            if (!firstWithCard && !shown.isEmpty()) {
                firstWithCard = &frames[i];
            }
        }
        ASSERT_TRUE(firstWithCard) << "the first frames show no card";
        EXPECT_LE(pixelsChanged(*firstWithCard, zero, time), 4)
            << "the card's first time is not 00:00";
    }
}

TEST(RecordingWindowUser, ThePauseAndStopShortcutsAreNoKeysOfTheRecording) {
    UserSession s;
    RecordingVM& vm = s.home().recordingVM();
    startRecording(s);
    // The key track listens once the recording is under way, a moment after the start.
    ASSERT_TRUE(UserSession::waitFor([&] { return vm.recordingDuration() >= 0.5; }));
    s.focusWindow(&s.window());
    s.key("a");
    s.key("space");
    ASSERT_TRUE(UserSession::waitFor([&] { return vm.isPaused(); }));
    s.key("space");
    ASSERT_TRUE(UserSession::waitFor([&] { return !vm.isPaused(); }));
    UserSession::settle(300);
    s.key("ctrl+period");
    const RecordingProject project = finishedRecording(s);

    ASSERT_TRUE(project.keyEventsFileURL.has_value()) << "the typed key was not recorded";
    EXPECT_EQ(keysShown(project), QStringList({"A"}));
}

TEST(RecordingWindowUser, AClickAWheelStepAndTypingOnTheControlsCardAreRecordedOnce) {
    UserSession s;
    RecordingVM& vm = s.home().recordingVM();
    startRecording(s);
    ASSERT_TRUE(UserSession::waitFor([&] { return vm.recordingDuration() >= 0.5; }));
    QLabel* time = s.home().recordingControls()->timeLabel();
    s.click(time);
    s.wheel(time, time->rect().center(), -1);
    s.focusWindow(&s.window());
    // Typed at once, as a typing tool would: the display reports the next key before this
    // program handles the first.
    s.xdotool({"key", "--delay", "0", "a", "b", "c", "d"});
    UserSession::settle(300);
    s.key("ctrl+period");
    const RecordingProject project = finishedRecording(s);

    int downs = 0;
    int ups = 0;
    QList<double> scrolls;
    for (const CursorFrame& f :
         CursorRecording::readFile(project.cursorDataFileURL.toLocalFile()).frames) {
        downs += f.clickType == CursorFrame::ClickType::leftDown;
        ups += f.clickType == CursorFrame::ClickType::leftUp;
        if (f.scrollDelta) {
            scrolls << *f.scrollDelta;
        }
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(scrolls, QList<double>{1.0});

    ASSERT_TRUE(project.keyEventsFileURL.has_value()) << "the typed keys were not recorded";
    EXPECT_EQ(keysShown(project), QStringList({"A", "B", "C", "D"}));
}

// A suite of its own, so it runs in a program of its own as a user's session does: the window
// has been active once only, when the recording stops.
TEST(EditorAfterRecordingUser, TakesTheArrowsAsOneOpenedFromTheLibrary) {
    UserSession s;
    RecordingVM& vm = s.home().recordingVM();
    startRecording(s);
    ASSERT_TRUE(UserSession::waitFor([&] { return vm.recordingDuration() >= 4; },
                                     std::chrono::seconds(30)));
    s.click(s.home().recordingControls()->stopButton());
    const RecordingProject project = finishedRecording(s);

    // Once the window has the keyboard, Right three times with nothing selected: the playhead
    // steps a second a press.
    const auto threeSecondsOn = [&s](const char* opened) {
        EditorVM& editor = s.editorOnScreen().editor();
        ASSERT_EQ(editor.playheadTime(), 0.0) << opened;
        EXPECT_TRUE(UserSession::waitFor([&s] { return s.window().isActiveWindow(); },
                                         std::chrono::seconds(5)))
            << opened << ": the window never became the active one";
        for (int i = 0; i < 3; ++i) {
            s.key("Right");
        }
        EXPECT_TRUE(UserSession::waitFor([&] { return std::abs(editor.playheadTime() - 3) < 0.05; },
                                         std::chrono::seconds(5)))
            << opened << ": the playhead is at " << editor.playheadTime() << " s";
    };
    threeSecondsOn("opened by the stop");

    s.click(s.button("Close Editor"));
    ASSERT_TRUE(
        UserSession::waitFor([&] { return s.home().content() == HomeView::Content::dashboard; }));
    s.openRecording(project.title);
    threeSecondsOn("opened from the library");
}
