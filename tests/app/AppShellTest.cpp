// The application's shell: the tray and window menus, the main window's frame and closing,
// and one application per data folder.

#include "app/AppDelegate.h"
#include "app/EditorWindowEditor.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/TrayMenu.h"
#include "app/WindowFit.h"
#include "editor/EditorVM.h"
#include "export/ExportDelivery.h"
#include "export/ExportTestSupport.h"
#include "export/ExportVM.h"
#include "export/FakePasteboard.h"
#include "ui/HomeHarness.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/ExportKeeper.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/RecordingOverlay.h"

#include "support/HeldBackgroundPool.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace quillorbit;
using namespace quillorbit::testing;

// Checks the four combinations of recording and paused. While nothing records, the paused flag
// makes no difference: the first two cases expect the same menu, symbol and accessible text.
TEST(TrayMenu, EntriesAndIconByState) {
    struct Case {
        bool recording, paused;
        QStringList titles;
        QStringList posts;
        QString symbol, accessible;
    };
    const Case cases[] = {
        {false,
         false,
         {"Start Recording", "Keyboard Shortcuts...", "", "Quit QuillOrbit"},
         {"startRecording", "Shortcut.Keyboard Shortcuts", "", ""},
         "video.circle.fill",
         "QuillOrbit"},
        {false,
         true,
         {"Start Recording", "Keyboard Shortcuts...", "", "Quit QuillOrbit"},
         {"startRecording", "Shortcut.Keyboard Shortcuts", "", ""},
         "video.circle.fill",
         "QuillOrbit"},
        {true,
         false,
         {"Pause", "Stop"},
         {"menuToggleRecordingPause", "menuStopRecording"},
         "record.circle.fill",
         "Recording"},
        {true,
         true,
         {"Resume", "Stop"},
         {"menuToggleRecordingPause", "menuStopRecording"},
         "pause.circle.fill",
         "Recording paused"},
    };
    for (const Case& c : cases) {
        const TrayMenu::State state = TrayMenu::forStatus(c.recording, c.paused);
        // Titles and posts are gathered into lists and compared whole, so the order of the entries
        // counts too. A separator shows up as an empty title with an empty post.
        QStringList titles, posts;
        for (const TrayMenu::Entry& e : state.entries) {
            titles << e.title;
            posts << e.posts;
            // Only the quit entry may carry the `quits` flag; its post is empty in the table, so
            // the flag is what sets it apart from a separator.
            EXPECT_EQ(e.quits, e.title == "Quit QuillOrbit");
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(posts, c.posts);
        EXPECT_EQ(state.symbol, c.symbol);
        EXPECT_EQ(state.accessible, c.accessible);
    }
}

// The text "yes" and the number 1 are not booleans and count as false, even though QVariant could
// convert them to true. A missing key is false as well.
TEST(TrayMenu, StatusFlagsCountOnlyBooleans) {
    const QVariantMap info{{"isRecording", true}, {"isPaused", "yes"}, {"other", 1}};
    EXPECT_TRUE(TrayMenu::flag(info, "isRecording"));
    EXPECT_FALSE(TrayMenu::flag(info, "isPaused"));
    EXPECT_FALSE(TrayMenu::flag({}, "isRecording"));
    EXPECT_FALSE(TrayMenu::flag({{"isRecording", 1}}, "isRecording"));
}

TEST(WindowFit, GrowsOnlyWhenSmallerByMoreThanTwentyPoints) {
    const QRect screen(0, 0, 1920, 1080);
    // The screen less 8 on each side: 1920 - 16 = 1904 and 1080 - 16 = 1064.
    const QRect target(8, 8, 1904, 1064);
    struct Case {
        QRect window;
        bool grows;
    };
    // The differences are taken from the target. A width of 1890 is 14 short and stays; 1883 is 21
    // short and grows though the height fits; a height of 1043 is 21 short and grows too. A window
    // larger than the target is never shrunk.
    const Case cases[] = {
        {QRect(100, 100, 1180, 760), true},
        {QRect(0, 0, 1890, 1064), false},  // within 20 both ways
        {QRect(0, 0, 1883, 1064), true},   // narrower by 21, height fits
        {QRect(0, 0, 1904, 1043), true},   // lower by 21
        {QRect(0, 0, 2000, 1200), false},
    };
    for (const Case& c : cases) {
        const std::optional<QRect> grown = WindowFit::enlargedFrame(c.window, screen);
        EXPECT_EQ(grown.has_value(), c.grows) << c.window.width() << "x" << c.window.height();
        // A window that is to grow gets the whole target, whichever side was too small.
        if (grown) {
            EXPECT_EQ(*grown, target);
        }
    }
}

TEST(WindowFit, RecordingControlsSitInTheTopRightCornerOfTheRecordedDisplay) {
    struct Case {
        QSize card;
        QRect display;
        QRect frame;
    };
    // The card sits 16 in from the top and the right: 1920 - 300 - 16 = 1604, and on the second
    // display 1920 + 2560 - 300 - 16 = 4164. On the 310 x 90 display the inset would give x = -6
    // and a bottom edge at 96, so the card moves to x = 0 and y = 90 - 80 = 10. A card larger than
    // the display keeps its size and starts at the display's origin.
    const Case cases[] = {
        {{300, 80}, {0, 0, 1920, 1080}, {1604, 16, 300, 80}},
        {{300, 80}, {1920, 0, 2560, 1440}, {4164, 16, 300, 80}},  // the second display
        {{300, 80}, {0, 0, 310, 90}, {0, 10, 300, 80}},           // too small for the inset
        {{400, 120}, {0, 0, 300, 100}, {0, 0, 400, 120}},         // larger than the display
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowFit::controlsFrame(c.card, c.display), c.frame)
            << c.display.width() << "x" << c.display.height();
    }
}

TEST(WindowFit, ClosingTheEditorTakesBackTheHomeFrame) {
    const QRect available(0, 0, 1920, 1080);
    // Centred means (1920 - 1180) / 2 = 370 and (1080 - 760) / 2 = 160.
    const QRect home(370, 160, 1180, 760);  // the home size, centred
    struct Case {
        std::optional<QRect> beforeEditor;
        QRect frame;
    };
    // A remembered frame is taken back as it was; with none, or with one that fills the available
    // area, the centred home size is used.
    const Case cases[] = {
        {QRect(40, 50, 900, 640), QRect(40, 50, 900, 640)},
        {std::nullopt, home},
        {QRect(0, 0, 1920, 1080), home},  // a screen-sized frame from an earlier session
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowFit::homeFrame(c.beforeEditor, available), c.frame);
    }
    // An area of 1024 x 700 is smaller than the home size both ways, so the window gets the whole
    // area.
    EXPECT_EQ(WindowFit::homeFrame(std::nullopt, QRect(0, 0, 1024, 700)), QRect(0, 0, 1024, 700));
}

// GoogleTest makes a new fixture for each test, so the harness is built anew every time. Windows
// made within one test share its settings, bus and view model, which is how a second window can
// show what the first one stored.
class AppShell : public ::testing::Test {
  protected:
    HomeHarness h;
};

// Follows the menu both ways: a status posted on the bus changes its entries, and triggering an
// entry posts that entry's command on the bus.
TEST_F(AppShell, MenusFollowTheReportedStateAndPostTheirCommands) {
    auto* home = new HomeView(*h.setup.vm, h.bus, h.shortcuts, h.services());
    MainWindow window(home, h.settings);
    AppDelegate delegate(h.bus, window, false);
    QStringList posted;
    QObject::connect(&h.bus, &CommandBus::posted,
                     [&](const QString& name, const QVariantMap&) { posted << name; });
    // Reads the menu's actions afresh at each call, because the entries differ after a status
    // change; an action list kept from before would be out of date.
    auto titles = [&] {
        QStringList t;
        for (QAction* a : window.recordingMenu()->actions())
            t << (a->isSeparator() ? "" : a->text());
        return t;
    };
    EXPECT_EQ(titles(),
              QStringList({"Start Recording", "Keyboard Shortcuts...", "", "Quit QuillOrbit"}));
    window.recordingMenu()->actions()[0]->trigger();
    window.recordingMenu()->actions()[1]->trigger();
    // Only the first two posts are compared, so whatever else is posted in response does not
    // matter here.
    EXPECT_EQ(posted.mid(0, 2), QStringList({"startRecording", "Shortcut.Keyboard Shortcuts"}));

    h.bus.post("recordingStatusChanged", {{"isRecording", true}, {"isPaused", true}});
    EXPECT_EQ(titles(), QStringList({"Resume", "Stop"}));
    EXPECT_TRUE(delegate.isPaused());
    // The status posted above was recorded as well, so the list is emptied before the next
    // commands are triggered.
    posted.clear();
    window.recordingMenu()->actions()[0]->trigger();
    window.recordingMenu()->actions()[1]->trigger();
    // The filter keeps just the commands that start with "menu" and drops other posts made in
    // response to them.
    EXPECT_EQ(posted.filter(QRegularExpression("^menu")),
              QStringList({"menuToggleRecordingPause", "menuStopRecording"}));
    // A status that does not mention isRecording counts as not recording, even with isPaused set,
    // so the idle menu returns.
    h.bus.post("recordingStatusChanged", {{"isPaused", true}});
    EXPECT_EQ(titles().first(), "Start Recording");
}

TEST_F(AppShell, TheWindowKeepsItsFrameInTheSettings) {
    {
        // The first window lives in a block of its own, so it is closed and destroyed before
        // another is made from the same settings.
        auto* home = new HomeView(*h.setup.vm, h.bus, h.shortcuts, h.services());
        MainWindow window(home, h.settings);
        EXPECT_EQ(window.objectName(), "QuillOrbitMainWindow");
        EXPECT_EQ(window.windowTitle(), "QuillOrbit");
        window.show();
        window.setGeometry(50, 60, 900, 640);
        EXPECT_TRUE(window.close());
    }
    // The settings key is the same text as the window's object name checked above.
    EXPECT_FALSE(h.settings.value("QuillOrbitMainWindow").toByteArray().isEmpty());
    auto* home = new HomeView(*h.setup.vm, h.bus, h.shortcuts, h.services());
    MainWindow again(home, h.settings);
    // Only the size is compared, not the position.
    EXPECT_EQ(again.size(), QSize(900, 640));
}

// Closes the window twice during a recording, first declining the question and then accepting it.
// Declining must leave the recording and the window as they were; accepting must end with a saved
// project and a hidden window.
TEST_F(AppShell, ClosingWhileRecordingAsksThenStopsSavesAndCloses) {
    auto* home = new HomeView(*h.setup.vm, h.bus, h.shortcuts, h.services());
    MainWindow window(home, h.settings);
    window.show();
    h.startRecording();
    int asked = 0;
    bool answer = false;
    // Stands in for the dialog: it counts how often the question is put and gives the answer set
    // by the test, which the lambda reads by reference at the time of asking.
    window.setQuitQuestion([&] {
        ++asked;
        return answer;
    });
    // Declined: nothing changes.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(h.setup.vm->isRecording());
    EXPECT_TRUE(window.isVisible());

    answer = true;
    // The result of this close is not checked, because the window may go only once the recording
    // has been stopped and saved; the wait below covers that.
    window.close();
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(spinUntil([&] { return !window.isVisible(); }, 20000));
    // Asserted rather than expected, since the next check reads the project's id from it.
    ASSERT_TRUE(h.setup.vm->finishedProject().has_value());
    EXPECT_TRUE(
        QFile::exists(h.setup.environment->documentPath(h.setup.vm->finishedProject()->id)));
    EXPECT_FALSE(h.setup.vm->isRecording());
    // The frame kept is the home screen's, not the recording controls'.
    auto* next = new HomeView(*h.setup.vm, h.bus, h.shortcuts, h.services());
    MainWindow again(next, h.settings);
    EXPECT_GE(again.width(), 800);
}

// Closing while an export runs asks first: waiting keeps the window and the export; quitting
// anyway closes the window.
TEST_F(AppShell, ClosingWhileAnExportRunsAsksWhetherToQuitOrWait) {
    QTemporaryDir media;
    const QString movie = media.filePath(QStringLiteral("raw.mov"));
    makeRecording(movie, 2, QStringLiteral("160x90"), false);
    // Shared by the compositor and the test: through it the test holds the export at a frame and
    // lets it go again.
    auto log = std::make_shared<FrameLog>();
    ExportServices s;
    s.makeCompositor = [log] { return std::make_unique<RecordingCompositor>(log); };
    s.compositorCount = 1;
    s.audio = std::make_shared<FixedAudioSource>();
    s.temporaryFolder = media.filePath(QStringLiteral("work"));
    ExportVM vm(std::move(s));
    ExportDeliveryServices ds;
    ds.pasteboard = std::make_shared<FakePasteboard>();
    ExportDelivery delivery(vm, ds);
    ExportKeeper keeper;
    // The window learns about running exports only from the keeper, so the delivery has to be
    // registered here and the keeper given to the window below.
    keeper.watch(&delivery);
    ExportProfile profile;
    profile.width = 160;
    profile.height = 90;
    profile.fps = 15;
    // Starts an export and returns only when it is held in the middle, so the close that follows
    // is sure to meet a running export, however fast the machine is.
    const auto startExport = [&](const QString& name) {
        // Set before the start; a short export could otherwise run past the frame before the pause
        // is in place.
        log->pauseAt(5);
        QFuture<ExportDelivery::Result> f =
            delivery.start(projectFor(movie, 2, 160, 90), profile, ExportDestination::file,
                           QUrl::fromLocalFile(media.filePath(name)));
        EXPECT_TRUE(log->waitUntilPaused());
        return f;
    };

    auto* home = new HomeView(*h.setup.vm, h.bus, h.shortcuts, h.services());
    MainWindow window(home, h.settings);
    window.watchExports(&keeper);
    window.show();
    int asked = 0;
    bool quitAnyway = false;
    // Counts the questions and answers with the current value of quitAnyway, so the same lambda
    // serves both rounds.
    window.setExportQuitQuestion([&] {
        ++asked;
        return quitAnyway;
    });

    // First round, waiting: the close is refused and the export goes on to write its file.
    QFuture<ExportDelivery::Result> f = startExport(QStringLiteral("first.mp4"));
    EXPECT_FALSE(window.close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(delivery.isRunning());
    // The export is still held, so it has to be let go before the wait or it would never finish.
    log->resume();
    ASSERT_TRUE(spinUntil([&] { return f.isFinished(); }, 120000));
    // The keeper follows the end of the export, so a later close would have nothing to ask about.
    EXPECT_FALSE(keeper.isExporting());
    EXPECT_TRUE(QFileInfo::exists(media.filePath(QStringLiteral("first.mp4"))));

    // Second round, quitting anyway: the close succeeds at once although the export has not
    // finished.
    f = startExport(QStringLiteral("second.mp4"));
    quitAnyway = true;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(window.isVisible());
    // The export may still be held at its pause; it is let go before the objects it uses are
    // destroyed at the end of the test.
    log->resume();
}

TEST_F(AppShell, WhileRecordingTheWindowIsTheControlsAloneInACornerAboveOtherWindows) {
    auto* home = new HomeView(*h.setup.vm, h.bus, h.shortcuts, h.services());
    MainWindow window(home, h.settings);
    window.show();
    window.setGeometry(0, 0, 800, 600);  // as large as the (offscreen) screen
    // Taken before the recording starts, to compare with the frame the window gets back at the
    // end.
    const QRect before = window.frameGeometry();
    h.startRecording();  // on a 1920 × 1080 display at the origin

    // The flags and the missing menu bar are checked without waiting, so the switch has to be
    // complete when startRecording returns.
    EXPECT_TRUE(window.showsControlsOnly());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window.menuBar()->isVisible());
    // The card with the margin of its shadow, nothing more, in the corner once the window has
    // taken the card's size (a busy machine may still have the resize queued).
    const QSize card = home->recordingControls()->size();
    // The size and the corner are checked together: the position depends on the window's own
    // width, so a window that moved before it was resized would sit in the wrong place.
    EXPECT_TRUE(spinUntil([&] {
        return window.width() <= card.width() + 40 &&
               window.geometry() ==
                   WindowFit::controlsFrame(window.size(), QRect(0, 0, 1920, 1080));
    })) << "window "
        << window.width() << "x" << window.height() << " at " << window.x() << "," << window.y();
    EXPECT_GE(window.width(), card.width());
    EXPECT_LE(window.width(), card.width() + 40);
    EXPECT_LE(window.height(), card.height() + 40);
    EXPECT_EQ(window.geometry(), WindowFit::controlsFrame(window.size(), QRect(0, 0, 1920, 1080)));

    // A message line makes the card taller; the window follows and stays in the corner.
    const int height = window.height();
    // A text long enough to need a line of its own. Only growth in height is required, not a
    // certain amount.
    h.setup.vm->setLastErrorMessage(QStringLiteral("Webcam recording could not start: busy."));
    ASSERT_TRUE(spinUntil([&] { return window.height() > height; }));
    // The expected frame is worked out from the new size, so the right and top distances must hold
    // after the growth too.
    EXPECT_EQ(window.geometry(), WindowFit::controlsFrame(window.size(), QRect(0, 0, 1920, 1080)));

    const QFuture<void> stopped = h.setup.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));
    // Stopping undoes everything checked above: the flags go, the menu bar returns and the window
    // stays visible.
    EXPECT_FALSE(window.showsControlsOnly());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.menuBar()->isVisible());
    // The window's minimum is the home screen's again, with the menu bar.
    EXPECT_EQ(window.minimumSize(), HomeView::kMinimumSize + QSize(0, home->y()));
    // The offscreen platform puts a restored frame back within its title bar's height.
    EXPECT_EQ(window.frameGeometry().size(), before.size());
    // manhattanLength adds the horizontal and vertical shift, so the two together may come to 24
    // at most.
    EXPECT_LE((window.frameGeometry().topLeft() - before.topLeft()).manhattanLength(), 24);
}

// Turning into the controls and back changes the window's flags; the active window stays the
// active one, so what acts only there (the editor's keys, the focus a click gives) goes on
// working after a recording.
TEST_F(AppShell, TheActiveWindowStaysActiveAsTheControlsAndAfter) {
    auto* home = new HomeView(*h.setup.vm, h.bus, h.shortcuts, h.services());
    MainWindow window(home, h.settings);
    window.show();
    window.activateWindow();
    // Activation arrives through the event loop. It is asserted because the checks below would
    // mean nothing for a window that was not active to begin with.
    ASSERT_TRUE(spinUntil([&] { return window.isActiveWindow(); }));
    h.startRecording();
    // Makes sure the window really has changed over, so that the next line does not just find the
    // old window still active.
    ASSERT_TRUE(window.showsControlsOnly());
    EXPECT_TRUE(spinUntil([&] { return window.isActiveWindow(); })) << "as the controls";
    const QFuture<void> stopped = h.setup.vm->stopRecording();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }));
    // The same precaution for the way back.
    ASSERT_FALSE(window.showsControlsOnly());
    EXPECT_TRUE(spinUntil([&] { return window.isActiveWindow(); })) << "after the recording";
}

TEST_F(AppShell, ClosingWithAnEditorOpenRunsItsSave) {
    auto* home = new HomeView(*h.setup.vm, h.bus, h.shortcuts, h.services());
    MainWindow window(home, h.settings);
    window.show();
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.title = "Open";
    home->openProject(p);
    // The editor is built after openProject returns, so the test waits for it; the close is meant
    // to meet an open editor.
    ASSERT_TRUE(spinUntil([&] { return home->editorHost()->isReady(); }));
    EXPECT_TRUE(window.close());
    // The whole list is compared: one build, then one save, and nothing else.
    EXPECT_EQ(h.editors.events, QStringList({"build Open", "save Open"}));
}

// Two instances with the same key stand for two starts on one data folder. The second must fail to
// claim it, and the first must hear of the attempt.
TEST(SingleInstance, ASecondStartAsksTheFirstToComeForward) {
    QTemporaryDir dir;
    const QString key = SingleInstance::keyForDataFolder(dir.path());
    // Another folder gives another key, so applications with different data folders do not stop
    // each other.
    EXPECT_NE(key, SingleInstance::keyForDataFolder(dir.path() + "/other"));
    SingleInstance first(key);
    ASSERT_TRUE(first.claim());
    // The spy is in place before the second claim, so the signal cannot be missed.
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
    SingleInstance second(key);
    EXPECT_FALSE(second.claim());
    // The request reaches the first instance through the event loop, which this wait keeps running
    // for up to 5 seconds.
    EXPECT_TRUE(reopened.wait(5000));
}

// Opens the editor before the project knows of any captions and then hands it an updated project,
// the way captions that are finished later reach a window already on screen.
TEST_F(AppShell, CaptionsMadeAfterTheStopReachTheOpenEditorWindow) {
    const StoredRecording r = h.store("Talk", QDateTime::currentDateTimeUtc(), 0, 2.0);
    const QString captionsPath =
        QFileInfo(r.moviePath).dir().filePath(QStringLiteral("captions.json"));
    CaptionSegment caption;
    caption.id = QUuid::createUuid();
    caption.start = 0.2;
    caption.end = 1.0;
    caption.text = "hello there";
    {
        QFile f(captionsPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The captions file is a JSON array with one object for each segment.
        f.write(QJsonDocument(QJsonArray{caption.toJson()}).toJson());
    }
    QWidget parent;
    // Uses the factory of the real editor window, not the recorded editors that the closing test
    // above relies on.
    std::unique_ptr<HostedEditor> editor =
        EditorWindowEditor::factory(h.settings, h.bus, h.shortcuts)(r.project, &parent);
    auto* window = qobject_cast<EditorWindow*>(editor->widget());
    ASSERT_TRUE(window);

    // A changed copy; r.project stays without captions, as the window was opened with it.
    RecordingProject captioned = r.project;
    captioned.captionsFileURL = QUrl::fromLocalFile(captionsPath);
    captioned.subtitlesEnabled = true;
    editor->projectUpdated(captioned);
    // The file is read after projectUpdated returns, so the segment is waited for; the assertion
    // also guards the index used next.
    ASSERT_TRUE(spinUntil([&] { return window->editor().captionSegments().size() == 1; }, 20000));
    EXPECT_EQ(window->editor().captionSegments()[0].text, "hello there");
    EXPECT_EQ(window->editor().project().captionsFileURL, captioned.captionsFileURL);
    // They were made from the recording, not imported by the user.
    EXPECT_EQ(window->editor().captionStatusMessage(), "Captions generated.");

    // The editor writes the document on close, with the captions file named.
    EXPECT_EQ(editor->saveOnClose(), std::nullopt);
    // Read back from disk, because the window's own project would not show whether the file was
    // written.
    const RecordingProject saved =
        RecordingProject::readFile(ProjectLibrary::documentPath(r.project.id));
    EXPECT_EQ(saved.captionsFileURL, captioned.captionsFileURL);
}

// Quitting while a caption import still waits to run: the application's end closes the editor
// window and deletes it with its editor, then waits for the background pool. The import held in
// the pool's queue until then writes nothing: the caption files and the document are as the
// editor's close left them.
TEST_F(AppShell, QuittingDuringACaptionImportWritesNothingMore) {
    const StoredRecording r = h.store("Talk", QDateTime::currentDateTimeUtc(), 0, 2.0);
    const QDir media = QFileInfo(r.moviePath).dir();
    const QString srt = media.filePath(QStringLiteral("import.srt"));
    {
        QFile f(srt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One cue from 0.5 to 1.5 seconds. Its text must not turn up in any file afterwards.
        f.write("1\n00:00:00,500 --> 00:00:01,500\nImported\n");
    }
    QWidget parent;
    std::unique_ptr<HostedEditor> editor =
        EditorWindowEditor::factory(h.settings, h.bus, h.shortcuts)(r.project, &parent);
    auto* window = qobject_cast<EditorWindow*>(editor->widget());
    ASSERT_TRUE(window);
    // The project's media must be loaded first, so that the caption added next does not meet a
    // load still under way.
    ASSERT_TRUE(spinUntil([&] { return !window->editor().isLoadingProjectMedia(); }, 20000));
    window->editor().addCaptionSegment(0.2);  // the user's caption, saved with its files

    const QString document = ProjectLibrary::documentPath(r.project.id);
    // Puts the document and the three caption files into one byte string, each with its path and
    // either its content or "missing". Comparing two such strings therefore also catches a file
    // that was created or deleted in between.
    const auto onDisk = [&] {
        QByteArray all;
        for (const QString& path :
             {document, media.filePath("captions.json"), media.filePath("captions.srt"),
              media.filePath("captions.vtt")}) {
            QFile f(path);
            all += path.toUtf8() + (f.open(QIODevice::ReadOnly) ? ":" + f.readAll() : " missing");
        }
        return all;
    };
    QByteArray closed;
    {
        // Keeps queued work from starting until the end of this block, which fixes the order: the
        // import is queued, the editor goes, and only then may the import run.
        HeldBackgroundPool held;
        ASSERT_TRUE(held.holds());
        const QFuture<void> pending = window->editor().importCaptionsAsync(srt);
        // Destroys the hosted editor while its import is still waiting in the queue.
        editor.reset();
        // Taken after the editor's own save and before the pool is released, so it is exactly the
        // state that has to last.
        closed = onDisk();
        EXPECT_TRUE(pending.isCanceled());
    }
    // Lets the released queue run out; a comparison made earlier could pass simply because the
    // import had not had its turn.
    backgroundPool().waitForDone();
    EXPECT_EQ(onDisk(), closed);
    // Shows that the user's caption was in the files at the close, so the comparison above was not
    // between files that were all missing.
    EXPECT_TRUE(closed.contains("New caption")) << closed.toStdString();
}
