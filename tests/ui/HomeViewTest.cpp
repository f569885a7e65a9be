// The home screen over the real recording controller on fakes: what it shows, the commands
// of the bus, the library's loads, deletion, the editor host and the recording's road.

#include "HomeHarness.h"
#include "model/JsonReader.h"
#include "model/RecordingStartSettings.h"
#include "platform/base/BackgroundPool.h"
#include "ui/commands/ShortcutAction.h"
#include "ui/commands/ShortcutSettingsSheet.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeDashboard.h"
#include "ui/home/RecordingCard.h"
#include "ui/home/RecordingOverlay.h"
#include "ui/home/SourcePickerSheet.h"

#include "support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <system_error>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Drives the home screen through the bus, its sheets and its buttons, and checks what it shows,
// stores and reports. The controller, the library folder and the view are real, while capture,
// editors and the windows' leaving are fakes that a test can hold at a chosen point and let go.
// Loads, editor builds, stops and deletions end later through the event loop, so a test triggers,
// waits, then checks. To prove that something does not happen, it first drains the background pool
// and then the event queue. `waitForLoad` counts from its own call, so a load must not publish
// between its trigger and the wait.
QString shortcut(ShortcutAction a) {
    return ShortcutActions::notificationName(a);
}

// A project with an id of its own and no files or document behind it. That is enough for the
// editor host, whose fake editor uses only the title.
RecordingProject looseProject(const QString& title) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.title = title;
    return p;
}

// Clicks the first button whose text matches exactly, and reports a failure when there is none, so
// a renamed button does not pass as a click.
void clickButton(QMessageBox& box, const QString& text) {
    for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Rejects whichever sheets are open and waits until the home screen has let go of them, so that
// the next step starts without a sheet in its way.
void closeSheets(HomeView& home) {
    if (home.setupSheet())
        home.setupSheet()->reject();
    if (home.shortcutSheet())
        home.shortcutSheet()->reject();
    QCoreApplication::processEvents();
    spinUntil([&] { return !home.setupSheet() && !home.shortcutSheet(); });
}

}  // namespace

TEST(HomeView, EmptyLibraryShowsThePlaceholderAndCardsOtherwise) {
    HomeHarness h;
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_EQ(home.content(), HomeView::Content::dashboard);
    EXPECT_TRUE(home.dashboard()->showsEmptyState());
    EXPECT_FALSE(home.dashboard()->showsSpinner());

    // Stored after the first load has published, so only the refresh can bring it up.
    h.store("First", QDateTime::currentDateTimeUtc());
    home.dashboard()->refreshButton()->click();
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_FALSE(home.dashboard()->showsEmptyState());
    ASSERT_EQ(home.dashboard()->cards().size(), 1);
    EXPECT_EQ(home.dashboard()->cards()[0]->project().title, "First");
    // One card keeps the width of one column of three.
    EXPECT_EQ(home.dashboard()->columnCount(), 3);
    // The window is 1000 wide. A single card must stay within a third of it, 333, and not stretch
    // over the empty columns.
    EXPECT_LT(home.dashboard()->cards()[0]->width(), 1000 / 3);
}

TEST(HomeView, ColumnsFollowTheWidth) {
    // Even a width too small for one card gives one column and not zero. 535 and 560 lie on either
    // side of the step to two.
    const std::pair<int, int> cases[] = {{200, 1}, {535, 1}, {560, 2}, {1000, 3}, {1400, 5}};
    for (const auto& [width, columns] : cases) {
        EXPECT_EQ(HomeDashboard::columnsFor(width), columns) << width;
    }
}

TEST(HomeView, TheNewestLoadWinsAndAFailedLoadKeepsTheCards) {
    HomeHarness h;
    h.store("Kept", QDateTime::currentDateTimeUtc());
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    ASSERT_EQ(h.cardTitles(), QStringList({"Kept"}));

    // The first of two loads is held in its listing; the second publishes, then the first is
    // released and must not publish its (older) list.
    h.holdNextListing = true;
    home.loadRecentRecordings();
    // The first listing belonged to `make`. Waiting for the second makes sure that the older load
    // took the hold; otherwise the newer one could be the one that blocks.
    ASSERT_TRUE(waitUntil([&] { return h.listings == 2; }));
    h.store("Added", QDateTime::currentDateTimeUtc().addSecs(60));
    home.loadRecentRecordings();
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_EQ(h.cardTitles(), QStringList({"Added", "Kept"}));
    // The held listing reads the folder only after its release. With this document removed it
    // finds Kept alone, so publishing it by mistake would change the titles.
    QFile::remove(ProjectLibrary::documentPath(home.recentProjects()[0].id));
    h.heldListing.release();
    backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.cardTitles(), QStringList({"Added", "Kept"}));
    // A load that was overtaken does not announce itself either: one signal from the start, one
    // from the newer load.
    EXPECT_EQ(h.loads, 2);

    // A failed load still signals that it has ended, which the wait below relies on, but it
    // replaces neither the projects nor the cards.
    h.listingFails = true;
    home.loadRecentRecordings();
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_EQ(h.cardTitles(), QStringList({"Added", "Kept"}));
    EXPECT_EQ(home.dashboard()->cards().size(), 2);
    EXPECT_EQ(home.statusMessage(), "Could not load recordings: The folder is gone.");
    EXPECT_FALSE(home.dashboard()->showsSpinner());
}

TEST(HomeView, BusCommandsActByRecordingState) {
    HomeHarness h;
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    RecordingVM& vm = *h.setup.vm;

    struct Case {
        QString name;
        bool recording;
        const char* expect;  // "setup", "shortcuts", "paused", "stopped", "nothing"
    };
    // The same command may differ by state. "startRecording" opens the sheet even during a
    // recording, while the new-recording shortcut then does nothing; the toggle opens the sheet
    // when idle and stops a running recording. Pause and stop commands have no effect when idle.
    const Case cases[] = {
        {"startRecording", false, "setup"},
        {"startRecording", true, "setup"},
        {shortcut(ShortcutAction::newRecording), false, "setup"},
        {shortcut(ShortcutAction::newRecording), true, "nothing"},
        {shortcut(ShortcutAction::toggleRecording), false, "setup"},
        {shortcut(ShortcutAction::toggleRecording), true, "stopped"},
        {shortcut(ShortcutAction::playPause), false, "nothing"},
        {shortcut(ShortcutAction::playPause), true, "paused"},
        {"menuToggleRecordingPause", false, "nothing"},
        {"menuToggleRecordingPause", true, "paused"},
        {shortcut(ShortcutAction::stopRecording), true, "stopped"},
        {"menuStopRecording", false, "nothing"},
        {"menuStopRecording", true, "stopped"},
        {shortcut(ShortcutAction::showShortcuts), false, "shortcuts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.recording ? " recording" : " idle"));
        if (c.recording) {
            h.startRecording();
            EXPECT_EQ(home.content(), HomeView::Content::recordingControls);
        }
        h.bus.post(c.name);
        const QString expect = QString::fromLatin1(c.expect);
        if (expect == "stopped") {
            // Stopping takes several turns of the event loop, so its result is awaited. The other
            // commands have acted after one pass.
            ASSERT_TRUE(spinUntil([&] { return vm.finishedProject().has_value(); }));
            EXPECT_FALSE(vm.isRecording());
        } else {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(bool(home.setupSheet()), expect == "setup");
        EXPECT_EQ(bool(home.shortcutSheet()), expect == "shortcuts");
        EXPECT_EQ(vm.isPaused(), expect == "paused");
        // A paused recording still counts as recording; only a stop ends it.
        EXPECT_EQ(vm.isRecording(), c.recording && expect != "stopped");
        closeSheets(home);
        // The rows share one home screen, so each must leave it idle: sheets closed, recording
        // stopped, finished project closed. A finished project left over could satisfy the next
        // row's wait for a stop before that stop had happened.
        if (vm.isRecording()) {
            const QFuture<void> stopped = vm.stopRecording();
            ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));
        }
        if (vm.finishedProject()) {
            home.closeEditor();
        }
    }
}

TEST(HomeView, ShortcutPressesThatPauseOrStopARecordingAreLeftOutOfItsKeys) {
    HomeHarness h;
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    h.shortcuts.startMonitoring();
    h.startRecording();
    // Sends the press to the native window, where the platform's own events arrive, and not to a
    // widget. The key code goes in as the scan code, and the timestamp is set by hand so that the
    // expected text can name it.
    auto press = [&](int key, Qt::KeyboardModifiers mods, quint32 nativeKeycode, quint64 time) {
        QKeyEvent e(QEvent::KeyPress, key, mods, nativeKeycode, 0, 0, QString());
        e.setTimestamp(time);
        QCoreApplication::sendEvent(home.window()->windowHandle(), &e);
    };
    press(Qt::Key_A, Qt::NoModifier, 38, 1000);  // typing: no command
    press(Qt::Key_Space, Qt::NoModifier, 65, 2000);
    EXPECT_TRUE(h.setup.vm->isPaused());
    press(Qt::Key_Period, Qt::ControlModifier, 60, 3000);
    ASSERT_TRUE(spinUntil([&] { return h.setup.vm->finishedProject().has_value(); }));
    // Each entry is the key code and the time of a press that acted as a command. The A at 1000 is
    // typing and is not in the list, so it stays among the recording's keys.
    EXPECT_EQ(h.setup.keyTrack->forgotten, QStringList({"65@2000", "60@3000"}));
    h.shortcuts.stopMonitoring();
}

TEST(HomeView, ReportsTheRecordingStateOnTheBus) {
    HomeHarness h;
    QList<QVariantMap> reports;
    // Connected before the view is made, because its first report is sent while it is being set
    // up.
    QObject::connect(&h.bus, &CommandBus::posted,
                     [&](const QString& name, const QVariantMap& info) {
                         if (name == "recordingStatusChanged")
                             reports << info;
                     });
    h.make();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], (QVariantMap{{"isRecording", false}, {"isPaused", false}}));
    h.startRecording();
    h.setup.vm->togglePause();
    // At least the idle, the running and the paused report. The number in between is left open;
    // only the last one is checked for its content.
    ASSERT_GE(reports.size(), 3);
    EXPECT_EQ(reports.last(), (QVariantMap{{"isRecording", true}, {"isPaused", true}}));
    EXPECT_EQ(h.home->content(), HomeView::Content::recordingControls);
}

// Started from the sheet, the recording takes the screen before its first frame: the sheet
// steps aside and the controls take the window's place, and the capture starts only once the
// window system reports them gone. When it does not, the start fails and the sheet comes back.
TEST(HomeView, TheSheetAndTheDashboardLeaveTheScreenBeforeTheCaptureStarts) {
    HomeHarness h;
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    QList<bool> controls;
    QObject::connect(&home, &HomeView::recordingControlsChanged,
                     [&](bool shown) { controls << shown; });
    // From here each watch waits for an answer from the test, which keeps the start between hiding
    // the windows and capturing.
    h.screenClearing.hold();
    home.showSetupSheet();
    SourcePickerSheet* sheet = home.setupSheet();
    ASSERT_TRUE(sheet);
    // A click on a disabled button does nothing, so the test waits until the sheet offers Start.
    ASSERT_TRUE(spinUntil([&] { return sheet->startButton()->isEnabled(); }));

    // The refused start comes first because it leaves the sheet open for a second try; the
    // successful one closes it. The list of control changes runs on through both rounds.
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the windows left" : "the windows stayed");
        sheet->startButton()->click();
        ASSERT_TRUE(spinUntil([&] { return h.screenClearing.isWaiting(); }));
        // The ids are noted while both windows still exist on the screen, the home window first
        // and then the sheet.
        EXPECT_EQ(h.screenClearing.noted(),
                  (QList<quint32>{quint32(home.windowHandle()->winId()),
                                  quint32(sheet->windowHandle()->winId())}));
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(home.content(), HomeView::Content::recordingControls);
        EXPECT_EQ(controls.last(), true);
        EXPECT_EQ(h.setup.screen.starts, 0) << "captured while the windows were on the screen";
        // The watch takes the answer out as it reads it, so the second round waits again and does
        // not reuse the first reply.
        h.screenClearing.answer(gone);
        if (!gone) {
            // The failed start has to give the sheet back ready for use: visible, with Start
            // enabled and the reason in its model.
            ASSERT_TRUE(
                spinUntil([&] { return sheet->isVisible() && sheet->startButton()->isEnabled(); }));
            EXPECT_EQ(sheet->model().startError(),
                      "The setup sheet did not leave the screen, so the recording did not start.");
            EXPECT_EQ(home.content(), HomeView::Content::dashboard);
            EXPECT_EQ(controls, (QList<bool>{true, false}));
            EXPECT_EQ(h.setup.screen.starts, 0);
        }
    }
    // With the windows gone, the same sheet starts the capture and then closes by itself.
    ASSERT_TRUE(spinUntil([&] { return h.setup.vm->isRecording() && !home.setupSheet(); }));
    EXPECT_EQ(h.setup.screen.starts, 1);
    EXPECT_EQ(home.content(), HomeView::Content::recordingControls);
    EXPECT_EQ(controls, (QList<bool>{true, false, true}));
    const QFuture<void> stopped = h.setup.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));
    EXPECT_EQ(controls, (QList<bool>{true, false, true, false}));
}

// A sheet closed after its Start, while the windows on the screen are still being noted, takes
// its start with it: nothing steps aside, the dashboard stays, and a sheet opened next (before
// or after the noting ends) stays on the screen.
TEST(HomeView, ASheetClosedWhileItsStartNotesTheWindowsLeavesTheDashboard) {
    for (const bool reopenedWhileNoting : {false, true}) {
        SCOPED_TRACE(reopenedWhileNoting ? "reopened while noting" : "reopened after");
        HomeHarness h;
        HomeView& home = h.make();
        ASSERT_TRUE(h.waitForLoad());
        QList<bool> controls;
        QObject::connect(&home, &HomeView::recordingControlsChanged,
                         [&](bool shown) { controls << shown; });
        // Opens the sheet through the bus, as the shortcut would, and reports whether it came up
        // on the screen.
        const auto openNewRecording = [&] {
            h.bus.post(shortcut(ShortcutAction::newRecording));
            return spinUntil([&] { return home.setupSheet() && home.setupSheet()->isVisible(); });
        };
        // Only the noting is held. Once it goes on, the fake counts the windows as gone at once,
        // so nothing but the dropped start keeps a recording from running.
        h.screenClearing.holdNoting();
        home.showSetupSheet();
        // A guarded pointer, which turns null when the sheet is destroyed. The wait after `reject`
        // depends on that.
        const QPointer<SourcePickerSheet> sheet = home.setupSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(spinUntil([&] { return sheet->startButton()->isEnabled(); }));
        sheet->startButton()->click();
        // The start must already be inside the noting when the sheet closes; a sheet closed
        // earlier would test a different case.
        ASSERT_TRUE(spinUntil([&] { return h.screenClearing.isNoting(); }));
        sheet->reject();
        ASSERT_TRUE(spinUntil([&] { return !sheet; }));
        if (reopenedWhileNoting) {
            ASSERT_TRUE(openNewRecording());
        }
        h.screenClearing.letNotingGo();
        ASSERT_TRUE(spinUntil([&] { return !h.screenClearing.isNoting(); }));
        // The rest of the abandoned start may still be on a worker or in the event queue. Both are
        // emptied before the checks below, which would otherwise pass too early.
        backgroundPool().waitForDone();
        QCoreApplication::processEvents();

        EXPECT_EQ(home.content(), HomeView::Content::dashboard);
        // Not even a short switch to the controls is allowed, so the list must be empty and not
        // merely end in false.
        EXPECT_TRUE(controls.isEmpty());
        EXPECT_FALSE(h.setup.vm->isRecording());
        EXPECT_EQ(h.setup.screen.starts, 0);
        if (!reopenedWhileNoting) {
            ASSERT_TRUE(openNewRecording());
        }
        ASSERT_TRUE(home.setupSheet());
        // In the first round this sheet was open while the old start came to its end, which must
        // not hide it.
        EXPECT_TRUE(home.setupSheet()->isVisible());
        closeSheets(home);
    }
}

// The controls are on the screen from the moment the sheet steps aside; Stop pressed before
// the capture runs (while the windows leave, or while the controller starts) ends that start
// as Cancel does: the sheet closes, nothing is recorded or published, the dashboard is back.
TEST(HomeView, StopDuringTheHandOverEndsTheStartAsCancelDoes) {
    // The two waits of a start: first for the windows to leave the screen, then for the capture to
    // begin. Each is held by its own fake.
    enum class Stage { windowsLeaving, controllerStarting };
    for (const Stage stage : {Stage::windowsLeaving, Stage::controllerStarting}) {
        const bool leaving = stage == Stage::windowsLeaving;
        SCOPED_TRACE(leaving ? "stop while the windows leave" : "stop while the capture starts");
        HomeHarness h;
        HomeView& home = h.make();
        ASSERT_TRUE(h.waitForLoad());
        QList<bool> controls;
        QObject::connect(&home, &HomeView::recordingControlsChanged,
                         [&](bool shown) { controls << shown; });
        if (leaving) {
            h.screenClearing.hold();
        } else {
            h.setup.screen.hold = true;
        }
        home.showSetupSheet();
        const QPointer<SourcePickerSheet> sheet = home.setupSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(spinUntil([&] { return sheet->startButton()->isEnabled(); }));
        sheet->startButton()->click();
        // Reaching the wait is visible from outside: the watch is waiting, or the fake capture has
        // a start pending.
        ASSERT_TRUE(spinUntil([&] {
            return leaving ? h.screenClearing.isWaiting() : h.setup.screen.pending != nullptr;
        }));
        ASSERT_EQ(home.content(), HomeView::Content::recordingControls);
        ASSERT_TRUE(home.recordingControls()->stopButton()->isEnabled());

        // Stop is given once by the button and once by the shortcut's command, so both ways are
        // covered at no extra cost.
        if (leaving) {
            home.recordingControls()->stopButton()->click();
        } else {
            h.bus.post(shortcut(ShortcutAction::stopRecording));
        }
        ASSERT_TRUE(spinUntil([&] { return !sheet; })) << "the sheet stayed";
        EXPECT_EQ(home.content(), HomeView::Content::dashboard);
        EXPECT_EQ(controls, (QList<bool>{true, false}));
        // What was under way ends now, and brings nothing up.
        if (leaving) {
            // The answer says that the windows did leave, the case in which a start still alive
            // would go on to capture.
            h.screenClearing.answer(true);
            ASSERT_TRUE(spinUntil([&] { return !h.screenClearing.isWaiting(); }));
        } else {
            h.setup.screen.release();
        }
        // A start that had reached the capture may have made files already. They have to go as
        // well, and the folder may become empty a little later than the sheet closes.
        ASSERT_TRUE(spinUntil([&] {
            return QDir(h.setup.dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                .isEmpty();
        })) << "files of the start were left";
        backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        // Stopped while the windows leave, the capture was not asked to start at all. Stopped
        // later, it had been asked once, and that one start is discarded.
        EXPECT_EQ(h.setup.screen.starts, leaving ? 0 : 1);
        EXPECT_FALSE(h.setup.vm->isRecording());
        EXPECT_FALSE(h.setup.vm->finishedProject().has_value());
        EXPECT_EQ(home.content(), HomeView::Content::dashboard);
        EXPECT_EQ(controls, (QList<bool>{true, false}));
        EXPECT_EQ(home.window()->isVisible(), true);
    }
}

TEST(HomeView, AFinishedRecordingOpensInTheEditorAndWinsOverTheChosenOne) {
    HomeHarness h;
    h.store("Chosen", QDateTime::currentDateTimeUtc());
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    int opened = 0;
    QObject::connect(&home, &HomeView::editorOpened, [&] { ++opened; });

    // The view changes to the editor at once, while the editor itself is built only after the
    // host's delay.
    home.openProject(home.recentProjects()[0]);
    EXPECT_EQ(home.content(), HomeView::Content::editor);
    // Placeholder first: no editor and no Close Editor yet.
    EXPECT_FALSE(home.editorHost()->isReady());
    EXPECT_EQ(home.editorHost()->placeholderTitle(), "Chosen");
    ASSERT_TRUE(spinUntil([&] { return home.editorHost()->isReady(); }));
    EXPECT_TRUE(home.editorHost()->closeButton()->isVisible());

    h.startRecording();
    const QFuture<void> stopped = h.setup.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished() && h.setup.vm->finishedProject(); }));
    const QString finishedTitle = h.setup.vm->finishedProject()->title;
    // The finished recording takes the host although Chosen is still the selected project.
    EXPECT_EQ(home.editorHost()->project()->id, h.setup.vm->finishedProject()->id);
    ASSERT_TRUE(spinUntil([&] { return home.editorHost()->isReady(); }));
    EXPECT_EQ(opened, 2);
    // The chosen project's editor was closed (saved) before the finished one was built.
    EXPECT_EQ(h.editors.events,
              QStringList({"build Chosen", "save Chosen", "build " + finishedTitle}));

    // One close clears both the finished and the chosen project. If the chosen one stayed
    // selected, its editor would come back and not the dashboard.
    home.editorHost()->closeButton()->click();
    EXPECT_FALSE(h.setup.vm->finishedProject());
    EXPECT_FALSE(home.selectedProject());
    EXPECT_EQ(home.content(), HomeView::Content::dashboard);
    EXPECT_EQ(h.editors.events.last(), "save " + finishedTitle);
}

TEST(HomeView, TheHostRestartsForAnotherProjectAndBuildsOnlyTheLast) {
    HomeHarness h;
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    // Both calls come before any event is processed, so the second replaces the first while its
    // build is still waiting.
    home.openProject(looseProject("One"));
    home.openProject(looseProject("Two"));
    EXPECT_EQ(home.editorHost()->placeholderTitle(), "Two");
    ASSERT_TRUE(spinUntil([&] { return home.editorHost()->isReady(); }));
    // The harness sets the delay to 10 ms. After 30 ms a build of One that was still scheduled
    // would have shown up in the log.
    QTest::qWait(30);
    EXPECT_EQ(h.editors.events, QStringList({"build Two"}));
    // Another project while an editor is shown: closed (saved), placeholder, then built.
    home.openProject(looseProject("Three"));
    EXPECT_FALSE(home.editorHost()->isReady());
    ASSERT_TRUE(spinUntil([&] { return home.editorHost()->isReady(); }));
    EXPECT_EQ(h.editors.events, QStringList({"build Two", "save Two", "build Three"}));
    // The editor is shown a turn after it is built; another project in between closes it
    // unseen, and only the last one is shown.
    home.openProject(looseProject("Four"));
    QElapsedTimer waited;
    waited.start();
    // Leaves the loop right after the pass that built Four, with a limit of five seconds. A longer
    // spin could run on into the turn that shows the editor, and the moment between the two would
    // be missed.
    while (h.editors.events.last() != "build Four" && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();  // one pass: stops right after the build
    }
    ASSERT_EQ(h.editors.events.last(), "build Four");
    EXPECT_FALSE(home.editorHost()->isReady());
    home.openProject(looseProject("Five"));
    EXPECT_EQ(home.editorHost()->placeholderTitle(), "Five");
    ASSERT_TRUE(spinUntil([&] { return home.editorHost()->isReady(); }));
    // Skips the three entries already checked. Four was built but not yet shown, and it is saved
    // and closed like any other editor.
    EXPECT_EQ(h.editors.events.mid(3),
              QStringList({"save Three", "build Four", "save Four", "build Five"}));
    EXPECT_EQ(home.editorHost()->project()->title, "Five");
}

// Captions whose transcription waits until the test releases it.
class HeldCaptions : public CaptionService {
  public:
    QFuture<bool> requestAuthorizationIfNeeded() override { return readyFuture(true); }
    // The promise is started but not finished, so the controller sees a transcription under way.
    // `pending` stays null until this call, which is how a test learns that captions were asked
    // for.
    QFuture<QList<CaptionSegment>> transcribe(const QString&, const QLocale&) override {
        pending = std::make_shared<QPromise<QList<CaptionSegment>>>();
        pending->start();
        return pending->future();
    }
    void writeSRT(const QList<CaptionSegment>&, const QString&) override {}
    void writeVTT(const QList<CaptionSegment>&, const QString&) override {}
    // Ends the transcription with one caption from 0 to 1 s. It may be called only after
    // `transcribe`, as there is no promise before that.
    void release() {
        CaptionSegment c;
        c.id = QUuid::createUuid();
        c.start = 0;
        c.end = 1;
        c.text = "hello";
        pending->addResult(QList<CaptionSegment>{c});
        pending->finish();
    }
    std::shared_ptr<QPromise<QList<CaptionSegment>>> pending;
};

// Services for a controller of its own, built on the harness's fakes but with the captions given
// by the test. The capture function keeps a reference to the harness, so the harness has to
// outlive the controller.
RecordingServices fakeServices(HomeHarness& h, std::shared_ptr<CaptionService> captions) {
    RecordingServices rs;
    rs.makeScreenRecording = [&h](const QString& path) {
        return std::make_unique<FakeScreenRecording>(path, h.setup.screen, h.setup.log);
    };
    rs.cursorTracker = std::make_shared<FakeInputTrack>(false);
    rs.keyboardMonitor = std::make_shared<FakeInputTrack>(false);
    rs.microphone = std::make_shared<FakeMediaTrack>("mic", h.setup.log);
    rs.webcam = std::make_shared<FakeMediaTrack>("webcam", h.setup.log);
    rs.desktopIcons = std::make_shared<FakeIconService>();
    rs.transcription = std::move(captions);
    rs.environment = h.setup.environment;
    return rs;
}

TEST(HomeView, CaptionsArrivingWhileTheEditorIsOpenGoToTheEditorNotTheDocument) {
    HomeHarness h;
    auto captions = std::make_shared<HeldCaptions>();
    RecordingVM vm(fakeServices(h, captions), false);
    // Atomic because a save may run on a background thread while the test reads the count.
    std::atomic<int> saves = 0;
    HomeServices s = h.services();
    s.saveProject = [&](const RecordingProject&) { ++saves; };
    // Takes the changed services, so the save function has to be replaced before this line.
    // Declared after the controller, the view is destroyed before it.
    HomeView home(vm, h.bus, h.shortcuts, s);
    home.show();

    vm.setSelectedDisplay(testDisplay(11, "HDMI-1", 1920, 1080));
    vm.setGeneratesSubtitles(true);
    const QFuture<void> started = vm.startRecording();
    ASSERT_TRUE(spinUntil([&] { return started.isFinished() && vm.isRecording(); }));
    const QFuture<void> stopped = vm.stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished() && vm.finishedProject(); }));
    // Published while no editor had it yet: the home screen saved it.
    ASSERT_TRUE(spinUntil([&] { return saves == 1; }));
    // Both are needed before the captions are let go: an editor that can receive the update, and a
    // transcription that has been asked for.
    ASSERT_TRUE(spinUntil([&] { return home.editorHost()->isReady() && captions->pending; }));

    const QUuid id = vm.finishedProject()->id;
    captions->release();
    ASSERT_TRUE(
        spinUntil([&] { return vm.finishedProject() && vm.finishedProject()->captionsFileURL; }));
    // The build was the first entry, so the second one has to be the update that carries the
    // captions.
    ASSERT_TRUE(spinUntil([&] { return h.editors.events.size() == 2; }));
    EXPECT_TRUE(h.editors.events[1].startsWith("update "));
    EXPECT_EQ(home.editorHost()->project()->id, id);
    ASSERT_TRUE(home.editorHost()->project()->captionsFileURL);
    // A second save would run in the background. The pool is drained first, so that a count of one
    // means that none was on its way.
    backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 1);
}

TEST(HomeView, DeleteAsksThenRemovesAndSaysSo) {
    HomeHarness h;
    const StoredRecording a = h.store("Alpha", QDateTime::currentDateTimeUtc());
    h.store("Beta", QDateTime::currentDateTimeUtc().addSecs(-60));
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    // The project to delete is also the open one, so the deletion has to close it as well.
    home.openProject(a.project);

    // The question does not block: the call returns with the box open, and the test answers it
    // afterwards.
    home.requestDelete(a.project);
    QMessageBox* box = home.deleteConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Delete Recording?");
    EXPECT_EQ(box->informativeText(), "This removes Alpha and its local recording files.");
    EXPECT_EQ(home.pendingDeleteProject()->id, a.project.id);
    // Cancel leaves everything.
    clickButton(*box, "Cancel");
    QCoreApplication::processEvents();
    EXPECT_FALSE(home.pendingDeleteProject());
    EXPECT_TRUE(QFile::exists(a.moviePath));

    // A new request brings a question of its own, so the pointer is fetched again and the one to
    // the cancelled box is not used.
    home.requestDelete(a.project);
    box = home.deleteConfirmation();
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == "Delete")
            b->click();
    }
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_FALSE(QFile::exists(a.moviePath));
    // The deleted project must not stay selected, or the editor would go on showing a recording
    // without files.
    EXPECT_FALSE(home.selectedProject());
    EXPECT_EQ(home.content(), HomeView::Content::dashboard);
    EXPECT_EQ(home.statusMessage(), "Deleted Alpha.");
    EXPECT_EQ(home.dashboard()->statusText(), "Deleted Alpha.");
    EXPECT_EQ(h.cardTitles(), QStringList({"Beta"}));
}

// A file in the recording whose name is not UTF-8 (Latin-1 bytes here) goes with the rest: the
// Delete the user confirms removes the whole recording at the first try.
TEST(HomeView, DeleteRemovesAFileWhoseNameIsNotUtf8) {
    HomeHarness h;
    const StoredRecording a = h.store("Alpha", QDateTime::currentDateTimeUtc());
    const QByteArray media = QFile::encodeName(ProjectLibrary::mediaFolderPath(a.project.id));
    // Made with the system call because the name is a raw byte string: 0xE9 followed by a dot is
    // not valid UTF-8, and a QString would not carry it through unchanged.
    const int fd = ::open((media + "/caf\xe9.txt").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());

    home.requestDelete(a.project);
    QMessageBox* box = home.deleteConfirmation();
    ASSERT_TRUE(box);
    clickButton(*box, "Delete");
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_EQ(home.statusMessage(), "Deleted Alpha.");
    EXPECT_TRUE(h.cardTitles().isEmpty());
    // Looks at all child widgets and not just the current list, so a leftover card for a
    // half-removed recording would be found.
    EXPECT_TRUE(home.dashboard()->findChildren<RecordingCard*>().isEmpty());
    // The folder can be removed only once it is empty, so its absence shows that the oddly named
    // file went too.
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(media)));
    EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(a.project.id)));
}

TEST(HomeView, AFailedDeleteLeavesTheLibraryAndTheOpenProject) {
    HomeHarness h;
    const StoredRecording a = h.store("Alpha", QDateTime::currentDateTimeUtc());
    HomeServices s = h.services();
    s.deleteProject = [](const QUuid&) { throw Error("removeFailed", "Permission denied."); };
    // Built by hand because `make` would take the harness's unchanged services. The signal is
    // connected here as well, since `waitForLoad` depends on the counter.
    h.home = std::make_unique<HomeView>(*h.setup.vm, h.bus, h.shortcuts, s);
    QObject::connect(h.home.get(), &HomeView::libraryLoaded, [&] { ++h.loads; });
    h.home->show();
    ASSERT_TRUE(h.waitForLoad());
    h.home->openProject(a.project);
    // Deletes without asking, so the failure is reached directly.
    h.home->deleteProject(a.project);
    ASSERT_TRUE(spinUntil([&] { return h.home->statusMessage().has_value(); }));
    EXPECT_EQ(h.home->statusMessage(), "Delete failed: Permission denied.");
    EXPECT_TRUE(h.home->selectedProject());
    // Only the first load was counted: a deletion that failed does not start another, and the open
    // project stays selected.
    EXPECT_EQ(h.loads, 1);
    EXPECT_TRUE(QFile::exists(a.moviePath));
}

TEST(HomeView, RevealShowsTheMovieAndSaysSo) {
    HomeHarness h;
    HomeView& home = h.make();
    RecordingProject p = looseProject("Shown");
    // The path need not exist, because the fake file manager only notes the URL and gives the
    // answer set by the test.
    p.videoFileURL = QUrl::fromLocalFile("/data/rec/raw_video.mov");
    home.revealProjectFiles(p);
    EXPECT_EQ(h.revealed, QList<QUrl>({p.videoFileURL}));
    EXPECT_EQ(home.statusMessage(), "Revealed raw_video.mov.");
    // Nothing opened: the failure is said, not a reveal.
    h.revealShows = false;
    home.revealProjectFiles(p);
    EXPECT_EQ(home.statusMessage(),
              "Reveal failed: nothing could open the folder of raw_video.mov.");
}

// A recording cut off before its document was written comes back with the next load, and the
// library says so once.
TEST(HomeView, ARecoveredRecordingIsSaidOnce) {
    HomeHarness h;
    const StoredRecording cut = h.store("Cut off", QDateTime::currentDateTimeUtc());
    // Without its document, only the media folder is left, which is the state of a recording that
    // was cut off.
    ASSERT_TRUE(QFile::remove(ProjectLibrary::documentPath(cut.project.id)));
    ::testing::internal::CaptureStdout();
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(home.statusMessage(), "Recovered an interrupted recording.");
    ASSERT_EQ(home.recentProjects().size(), 1);
    // The recovered project has the id of the original recording, so it is the same entry and not
    // a new one.
    EXPECT_EQ(home.recentProjects().first().id, cut.project.id);

    // Puts another message in place, so that a second recovery notice would be seen to overwrite
    // it.
    home.revealProjectFiles(home.recentProjects().first());
    home.loadRecentRecordings();
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_EQ(home.statusMessage(), "Revealed raw_video.mov.");
}

// What a recovery could not put in the project is kept in the recording's folder, and the home
// window says where, once: notes too long for the project go to a plain text file; settings that
// cannot be read stay as they are.
TEST(HomeView, ARecoveryKeepsWhatTheProjectCannotHoldAndSaysWhere) {
    struct Case {
        // For the test's output only.
        const char* name;
        // A function and not a value, because the first row works out its notes when it is called
        // and leaves them in `notes` for the comparison at the end.
        std::function<QByteArray()> settings;  // the settings file's content
        QString said;                          // the status, up to the reason when there is one
        QString kept;                          // the file that keeps what the project cannot
        bool keptAsWritten;                    // that file is the settings file unchanged
    };
    QString notes;
    const Case cases[] = {
        {"notes the project cannot hold",
         [&] {
             // Measures the settings with empty notes and fills the rest of the allowed size with
             // the letter n, which takes one byte each in JSON. If the rest takes 200 bytes, the
             // notes get the limit less 200 and the file has exactly the limit. It can still be
             // read, but the project document, with its own fields around the same notes, has no
             // room for them.
             RecordingStartSettings started;
             started.sourceRect = Rect(0, 0, 160, 90);
             started.speakerNotes = QString();
             const qsizetype room =
                 RecordingStartSettings::kMaxFileBytes -
                 QJsonDocument(started.toJson()).toJson(QJsonDocument::Compact).size();
             notes = QString(room, QLatin1Char('n'));
             started.speakerNotes = notes;
             return QJsonDocument(started.toJson()).toJson(QJsonDocument::Compact);
         },
         "Recovered an interrupted recording. The speaker notes were too long to be saved with "
         "the project and are kept in “speaker_notes.txt” in the recording’s folder.",
         "speaker_notes.txt", false},
        {"settings that cannot be read", [] { return QByteArray("{\"sourceRect\": 3}"); },
         "Recovered an interrupted recording. The settings the recording started with could not "
         "be read: ",
         ".recording_settings.json", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeHarness h;
        const StoredRecording cut = h.store("Cut off", QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(QFile::remove(ProjectLibrary::documentPath(cut.project.id)));
        const QString media = ProjectLibrary::mediaFolderPath(cut.project.id);
        const QByteArray settings = c.settings();
        {
            // The block closes the file, so its content is on disk before the view starts its
            // recovery.
            QFile f(RecordingStartSettings::filePath(media));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(settings), settings.size());
        }
        ::testing::internal::CaptureStdout();
        HomeView& home = h.make();
        ASSERT_TRUE(h.waitForLoad());
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(home.recentProjects().size(), 1);
        const QString status = home.statusMessage().value_or(QString());
        // Compares only the beginning, because the unreadable settings add a reason whose wording
        // is not fixed here.
        EXPECT_TRUE(status.startsWith(c.said)) << status.toStdString();
        EXPECT_EQ(home.dashboard()->statusText(), status);
        if (c.keptAsWritten) {
            EXPECT_TRUE(
                status.endsWith(" Its area and speaker notes may be missing; "
                                "“.recording_settings.json” is kept in the recording’s "
                                "folder."))
                << status.toStdString();
        } else {
            EXPECT_EQ(status, c.said);
        }
        QFile kept(media + "/" + c.kept);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        const QByteArray content = kept.readAll();
        // Unreadable settings must be the same bytes as before. The notes are compared as text,
        // since they were moved from JSON into a plain file.
        EXPECT_TRUE(c.keptAsWritten ? content == settings : QString::fromUtf8(content) == notes);

        // Said once: the next load leaves the status as it is.
        home.showStatusMessage("Later");
        home.loadRecentRecordings();
        ASSERT_TRUE(h.waitForLoad());
        EXPECT_EQ(home.statusMessage(), "Later");
    }
}

// A deletion that the system stops part way (here a removal that fails at one file) leaves the
// recording in the library: the failure is said, and the next load shows a card that says what
// is gone, which deletes the rest.
TEST(HomeView, ADeletionStoppedPartWayLeavesACardThatSaysWhatIsGone) {
    HomeHarness h;
    const StoredRecording a = h.store("Alpha", QDateTime::currentDateTimeUtc());
    const QString media = ProjectLibrary::mediaFolderPath(a.project.id);
    const QString stuck = media + "/zz-notes.txt";
    {
        QFile f(stuck);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Switched off later to let the second deletion through; atomic because the removal may run on
    // a worker.
    std::atomic<bool> failing = true;
    HomeServices s = h.services();
    // The real deletion with its last step replaced: one file is refused with a permission error
    // while the switch is on, and all others are really removed.
    s.deleteProject = [&](const QUuid& id) {
        ProjectLibrary::deleteRecordingProject(id, [&](const RecordingDeletion::Entry& entry) {
            return failing && entry.path == stuck
                       ? std::make_error_code(std::errc::permission_denied)
                       : RecordingDeletion::removeEntry(entry);
        });
    };
    h.home = std::make_unique<HomeView>(*h.setup.vm, h.bus, h.shortcuts, s);
    QObject::connect(h.home.get(), &HomeView::libraryLoaded, [&] { ++h.loads; });
    h.home->show();
    ASSERT_TRUE(h.waitForLoad());
    HomeView& home = *h.home;
    ASSERT_EQ(h.cardTitles(), QStringList{"Alpha"});

    home.deleteProject(a.project);
    ASSERT_TRUE(spinUntil([&] { return home.statusMessage().has_value(); }));
    EXPECT_EQ(home.statusMessage(),
              "Delete failed: “zz-notes.txt” couldn’t be removed: Permission denied. Some of the "
              "recording’s files are gone already; its card in the library says which.");
    // What was removed before the failure stays removed. The deletion is not rolled back, which is
    // why the card has to name the missing files.
    EXPECT_FALSE(QFile::exists(a.moviePath));

    const auto cards = [&] {
        QStringList shown;
        // Gives title and reason of each card in one text, so a single comparison covers how many
        // cards there are and what they say.
        for (RecordingCard* card : home.dashboard()->findChildren<RecordingCard*>()) {
            shown << card->project().title + ": " + card->unreadableReason().value_or("");
        }
        return shown;
    };
    home.loadRecentRecordings();
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_EQ(cards(), QStringList{json::uuidText(a.project.id) +
                                   ".json: Deleting this recording stopped part way. Gone: "
                                   "raw_video.mov. Delete it again to remove the rest."});

    failing = false;
    // `value(0)` gives a null pointer for an empty list, so a missing card fails the check below
    // and does not crash the test.
    RecordingCard* card = home.dashboard()->findChildren<RecordingCard*>().value(0);
    ASSERT_TRUE(card);
    // The project comes from the card and not from the stored copy, as it would when the user
    // deletes from the library.
    home.deleteProject(card->project());
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(media));
    EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(a.project.id)));
}

// A stop that fails is said on the home screen.
class FailingStopScreen : public ScreenCaptureService {
  public:
    // Starting succeeds at once, so the controller really is recording when the stop fails.
    QFuture<void> start(const CaptureEngine::Config&) override { return readyFuture(); }
    void pause(qint64) override {}
    void resume(qint64) override {}
    QFuture<RecordedFile> stop(qint64) override {
        return failedFuture<RecordedFile>(
            std::make_exception_ptr(Error("stopFailed", "The disk is full.")));
    }
};

TEST(HomeView, AFailedStopIsShownOnTheHomeScreen) {
    HomeHarness h;
    RecordingVM vm(
        h.recordingServices([](const QString&) { return std::make_unique<FailingStopScreen>(); }),
        false);
    HomeView home(vm, h.bus, h.shortcuts, h.services());
    home.show();
    vm.setSelectedDisplay(testDisplay(11, "HDMI-1", 1920, 1080));
    const QFuture<void> started = vm.startRecording();
    ASSERT_TRUE(spinUntil([&] { return started.isFinished() && vm.isRecording(); }));
    // Stopped through the bus, so the test holds no future for the failure. The home screen has to
    // notice it by itself.
    h.bus.post("menuStopRecording");
    ASSERT_TRUE(spinUntil([&] { return home.statusMessage().has_value(); }));
    EXPECT_EQ(home.statusMessage(), "Recording could not be saved: The disk is full.");
    EXPECT_EQ(home.dashboard()->statusText(), "Recording could not be saved: The disk is full.");
    // The controller keeps the bare reason; the words before it are added by the home screen.
    EXPECT_EQ(vm.lastErrorMessage(), "The disk is full.");
    EXPECT_EQ(home.content(), HomeView::Content::dashboard);
}

TEST(HomeView, SaveFailuresAreShown) {
    HomeHarness h;
    HomeServices s = h.services();
    // Fails each save made by the home screen. The editor's save on close has a path of its own
    // and fails below by the project's title.
    s.saveProject = [](const RecordingProject&) {
        throw Error("writeFailed", "No space left on device.");
    };
    h.home = std::make_unique<HomeView>(*h.setup.vm, h.bus, h.shortcuts, s);
    HomeView& home = *h.home;
    home.show();
    // The home screen's own save of a finished recording.
    h.startRecording();
    const QFuture<void> stopped = h.setup.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished() && home.statusMessage(); }));
    EXPECT_EQ(home.statusMessage(), "Could not save the recording: No space left on device.");
    // The finished recording was opened in spite of the failed save. It is closed here because it
    // would win over the project opened next.
    home.closeEditor();

    // The editor's save on close.
    home.openProject(looseProject("Unwritable"));
    ASSERT_TRUE(spinUntil([&] { return home.editorHost()->isReady(); }));
    home.editorHost()->closeButton()->click();
    EXPECT_EQ(home.statusMessage(), "Save failed: The disk is full.");
    // A failed save does not keep the editor open: the message is shown and the dashboard comes
    // back.
    EXPECT_EQ(home.content(), HomeView::Content::dashboard);
}

TEST(HomeView, OnlyCardsInViewMakeTheirPictures) {
    HomeHarness h;
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 12; ++i) {
        // Each recording is a second older than the one before, so Take 0 comes first and Take 11
        // last. Three columns make four rows, more than the window shows.
        h.store(QStringLiteral("Take %1").arg(i), t0.addSecs(-i));
    }
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    const QList<RecordingCard*> cards = home.dashboard()->cards();
    ASSERT_EQ(cards.size(), 12);
    auto inView = [&] {
        QStringList titles;
        for (RecordingCard* c : cards) {
            if (c->isOnScreen())
                titles << c->project().title;
        }
        return titles;
    };
    const QStringList first = inView();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(first.contains("Take 11"));
    // Waits until every card in view has its picture, so that the last card has had time to begin
    // if it wrongly meant to.
    ASSERT_TRUE(spinUntil(
        [&] {
            for (RecordingCard* c : cards) {
                if (c->isOnScreen() && c->thumbnail().isNull())
                    return false;
            }
            return true;
        },
        20000));
    // Out of view, the last card has no picture and is not making one; its work begins when it
    // scrolls into sight.
    EXPECT_TRUE(cards.last()->thumbnail().isNull());
    EXPECT_FALSE(cards.last()->isLoadingThumbnail());

    auto* scroll = home.dashboard()->findChild<QScrollArea*>();
    // Scrolled to the end, the two cards change places: the last is in view and the first is not.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(cards.last()->isOnScreen());
    EXPECT_FALSE(cards.first()->isOnScreen());
    ASSERT_TRUE(spinUntil([&] { return !cards.last()->thumbnail().isNull(); }, 20000));
}
