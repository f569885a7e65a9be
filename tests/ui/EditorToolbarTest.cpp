// The editor window's toolbar and "More actions" menu over a real editor model: the status
// line, the selection commands, Smart Finish, typing, music, captions and the panels.
#include "EditorWindowHarness.h"
#include "FakeSpeech.h"
#include "support/FileContent.h"
#include "support/SmallTmpfs.h"

#include "editor/EditorVM.h"
#include "platform/speech/SpeechRecognizer.h"
#include "processing/captions/TranscriptionEngine.h"
#include "ui/commands/CommandPalette.h"
#include "ui/commands/CommandRowButton.h"
#include "ui/commands/EditorActionRegistry.h"
#include "ui/commands/ShortcutSettingsSheet.h"
#include "ui/editorwindow/EditorActionsMenu.h"
#include "ui/editorwindow/EditorOperations.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/FullPreviewSheet.h"
#include "ui/editorwindow/ToolPanelArea.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/tools/SegmentEffectsTool.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

qsizetype countOf(EditorVM& e, EditAction::EditType type) {
    return std::count_if(e.editActions().cbegin(), e.editActions().cend(),
                         [type](const EditAction& a) { return a.type == type; });
}

// A document naming two files outside its recording's folder (its cursor track and key events).
WindowHarness::Options withTwoFilesOutsideTheRecording() {
    // One file lies a single level above the recording's folder and is really written; the other
    // is an absolute path elsewhere. The tests that use these options expect a count of exactly 2
    // skipped files, so adding or removing one here changes their texts.
    WindowHarness::Options options;
    options.configure = [](RecordingProject& p) {
        const QDir media = QFileInfo(p.videoFileURL.toLocalFile()).dir();
        const QString secret = QFileInfo(media.path()).dir().filePath("secret.json");
        JsonFile::write(secret, "secret");
        p.cursorDataFileURL = QUrl::fromLocalFile(secret);
        p.keyEventsFileURL = QUrl::fromLocalFile("/etc/passwd");
    };
    return options;
}

}  // namespace

// The line starts as a clock and becomes a report. Once an action has reported, neither seeking
// nor a change made directly on the model brings the clock back.
TEST(EditorToolbarTest, TheStatusLineShowsTheTimeUntilAnActionReportsAndThenKeepsIt) {
    WindowHarness h;
    EditorToolbar* toolbar = h.window->toolbar();
    EXPECT_EQ(toolbar->titleLabel()->text(), "Fixture");
    EXPECT_EQ(toolbar->statusText(), "0:00 / 0:10");
    h.editor().seek(7.5);
    // Seconds are cut off, not rounded: 7.5 shows as 0:07.
    EXPECT_EQ(toolbar->statusText(), "0:07 / 0:10");

    toolbar->actionsMenu()->action("Save Project")->trigger();
    EXPECT_EQ(toolbar->statusText(), "Project saved.");
    EXPECT_TRUE(QFileInfo::exists(h.documentPath()));
    h.editor().seek(2);
    // Called on the model, this reports nothing. The "Add Zoom" row of the menu does the same job
    // and does report.
    h.editor().addZoomSegment(2);
    EXPECT_EQ(toolbar->statusText(), "Project saved.");
}

// Drives the model directly and watches the buttons, then clicks the buttons and watches the
// model, so both directions of the connection are covered.
TEST(EditorToolbarTest, ButtonsFollowTheModel) {
    WindowHarness h;
    EditorToolbar* toolbar = h.window->toolbar();
    QToolButton* undo = toolbar->iconButton("Undo");
    QToolButton* redo = toolbar->iconButton("Redo");
    QToolButton* trash = toolbar->iconButton("Delete selected timeline item");
    ASSERT_TRUE(undo && redo && trash);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_FALSE(trash->isEnabled());
    // A new cut is left selected, which is why the delete button becomes enabled without a
    // separate selection.
    h.editor().cutRegion(2, 3);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(trash->isEnabled());
    trash->click();
    EXPECT_EQ(h.status(), "Removed selected cut.");
    EXPECT_FALSE(trash->isEnabled());
    // Undo takes back the removal, not the cut itself, so the count is 1 again and there is
    // something to redo.
    undo->click();
    EXPECT_EQ(countOf(h.editor(), EditAction::EditType::cut), 1);
    EXPECT_TRUE(redo->isEnabled());

    toolbar->iconButton("Open full preview")->click();
    EXPECT_NE(h.window->fullPreview(), nullptr);
    // Each sheet is closed before the next button is clicked, so that no two are open together.
    h.window->fullPreview()->reject();
    toolbar->iconButton("Command menu")->click();
    EXPECT_NE(h.window->commandPalette(), nullptr);
    h.window->commandPalette()->reject();
    toolbar->iconButton("Keyboard shortcuts")->click();
    EXPECT_NE(h.window->shortcutSettings(), nullptr);
}

TEST(EditorToolbarTest, SelectionRowsActOnTheNormalizedRangeOrStayDisabled) {
    const struct {
        const char* row;
        EditAction::EditType type;
        const char* prefix;
    } rows[] = {
        {"Cut Selection", EditAction::EditType::cut, "Cut added: "},
        {"Hide Cursor in Selection", EditAction::EditType::hideCursor, "Cursor hidden: "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // A fresh window for each row: the range and the action made by the first row must not
        // reach the second, which expects to start disabled.
        WindowHarness h;
        EditorActionsMenu* menu = h.window->toolbar()->actionsMenu();
        QAction* row = menu->action(r.row);
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->isEnabled());
        h.editor().setSelectedRangeStart(8.0);  // one end only
        EXPECT_FALSE(row->isEnabled());
        // From 8.0 to 8.04 is 0.04 seconds, which is below what the command accepts.
        h.editor().setSelectedRangeEnd(8.04);  // too short
        EXPECT_FALSE(row->isEnabled());
        // The range now runs from 8.0 back to -2.0. Put in order it is -2 to 8, and limited to the
        // recording it is 0 to 8, which gives the text "0:00 - 0:08." and the times checked below.
        h.editor().setSelectedRangeEnd(-2.0);  // drawn backwards, past the start
        ASSERT_TRUE(row->isEnabled());
        row->trigger();
        EXPECT_EQ(h.status(), QString(r.prefix) + "0:00 - 0:08.");
        ASSERT_EQ(countOf(h.editor(), r.type), 1);
        // Safe to dereference only because the count was asserted to be 1 just before.
        const EditAction& made =
            *std::find_if(h.editor().editActions().cbegin(), h.editor().editActions().cend(),
                          [&](const EditAction& a) { return a.type == r.type; });
        EXPECT_NEAR(made.startTime, 0.0, 1e-6);
        EXPECT_NEAR(made.endTime, 8.0, 1e-6);
    }
}

TEST(EditorToolbarTest, QuietSegmentAddsTheSegmentAndOpensTheEffectsTool) {
    WindowHarness h;
    // Start 6 and end 3 are the wrong way round on purpose; the report has to read 0:03 - 0:06.
    h.editor().setSelectedRangeStart(6.0);
    h.editor().setSelectedRangeEnd(3.0);
    h.window->toolbar()->actionsMenu()->action("Quiet Segment")->trigger();
    EXPECT_EQ(h.status(), "Quiet segment added: 0:03 - 0:06.");
    ASSERT_EQ(h.editor().effectSegments().size(), 1);
    EXPECT_EQ(h.editor().selectedTool(), EditorTool::effects);
    EXPECT_TRUE(h.window->toolbar()->toolButton(EditorTool::effects)->isChecked());
    // The cast checks the type of the panel on display, since a checked tool button alone would
    // not prove that the panel was changed as well.
    EXPECT_NE(qobject_cast<SegmentEffectsTool*>(h.window->toolPanel()->currentPanel()), nullptr);
}

// The numbers in the status texts are compared with what the model holds afterwards, so the test
// does not fix how many cards or speed changes the commands choose to make.
TEST(EditorToolbarTest, SmartFinishAndSpeedUpTypingReportWhatTheModelDid) {
    WindowHarness h;
    h.window->toolbar()->smartFinishButton()->click();
    ASSERT_TRUE(h.status().has_value());
    EXPECT_TRUE(h.status()->startsWith(
        QStringLiteral("Smart Finish applied: %1 cards").arg(h.editor().titleCards().size())))
        << h.status()->toStdString();
    // Without this, a run that made nothing and reported "0 cards" would pass.
    EXPECT_GT(h.editor().titleCards().size(), 0);

    h.window->toolbar()->actionsMenu()->action("Speed Up Typing")->trigger();
    const qsizetype sped = countOf(h.editor(), EditAction::EditType::speedChange);
    ASSERT_GE(sped, 1);  // the fixture types three keys in a burst
    // The expected text comes from the function in EditorWindowTexts, so this pins the number that
    // is reported and leaves the wording to that function.
    EXPECT_EQ(h.status(), EditorWindowTexts::speedUpText(static_cast<int>(sped)));
}

// The row is taken out of the menu's visible titles, not merely disabled, so the list of titles is
// checked before adding, after adding and after removing.
TEST(EditorToolbarTest, RemoveMusicIsPresentOnlyWhileMusicIsSet) {
    WindowHarness h;
    EditorActionsMenu* menu = h.window->toolbar()->actionsMenu();
    EXPECT_FALSE(menu->visibleTitles().contains("Remove Music"));

    // The answer is what the fake panel returns the next time a command asks for a file. The
    // status then shows only the file name, not the path.
    h.panel->answer = h.folder->path("song.mp3");
    menu->action("Add Music")->trigger();
    EXPECT_EQ(h.status(), "Music added: song.mp3.");
    EXPECT_TRUE(menu->visibleTitles().contains("Remove Music"));

    menu->action("Remove Music")->trigger();
    EXPECT_EQ(h.status(), "Music removed.");
    EXPECT_FALSE(h.editor().project().style.backgroundMusicURL.has_value());
    EXPECT_FALSE(menu->visibleTitles().contains("Remove Music"));
}

// Choosing music is an undo step of its own every time, also when the file is the one already
// chosen: Undo then takes back that choice and keeps the music chosen before it.
TEST(EditorToolbarTest, ChoosingTheSameMusicAgainIsAStepOfItsOwn) {
    WindowHarness h;
    EditorActionsMenu* menu = h.window->toolbar()->actionsMenu();
    QToolButton* undo = h.window->toolbar()->iconButton(QStringLiteral("Undo"));
    const QString first = h.folder->path("first.mp3");
    const QString song = h.folder->path("song.mp3");
    // Counted from here rather than from zero, so steps made while the fixture was set up do not
    // matter.
    const qsizetype steps = h.editor().undoStack().size();
    for (const QString& path : {first, song}) {
        h.panel->answer = path;
        menu->action("Add Music")->trigger();
    }
    ASSERT_EQ(h.editor().undoStack().size(), steps + 2);

    const QDateTime stamped = h.editor().project().modifiedAt;
    // The later check wants a strictly newer time stamp. Choosing the file again within the same
    // clock tick would give an equal one, so the test first waits for the clock to move past it.
    ASSERT_TRUE(waitUntil([&] { return QDateTime::currentDateTimeUtc() > stamped; }));
    const qint64 revision = h.editor().renderRevision();
    h.panel->answer = song;
    menu->action("Add Music")->trigger();
    EXPECT_EQ(h.status(), "Music added: song.mp3.");
    // The third choice names the same file as the second and still adds a step, giving steps + 3.
    EXPECT_EQ(h.editor().undoStack().size(), steps + 3);
    EXPECT_GT(h.editor().project().modifiedAt, stamped);
    EXPECT_GT(h.editor().renderRevision(), revision);  // the preview follows the project

    ASSERT_TRUE(undo->isEnabled());
    // The choices were first, song, song. The first undo drops the repeated choice and leaves
    // song; the second drops the earlier song and leaves first.
    undo->click();
    EXPECT_EQ(h.editor().project().style.backgroundMusicURL, QUrl::fromLocalFile(song));
    undo->click();
    EXPECT_EQ(h.editor().project().style.backgroundMusicURL, QUrl::fromLocalFile(first));
}

// Captions are made asynchronously, so the test plays the recognizer: it starts a run, waits until
// the engine has handed over its handler, delivers the speech and waits for the model to finish.
TEST(EditorToolbarTest, GenerateCaptionsReportsStartThenTheModelsOutcome) {
    // Shared between the engine and the test, which needs it later to deliver the result by hand.
    auto recognizer = std::make_shared<FakeRecognizer>();
    WindowHarness::Options options;
    options.configure = [](RecordingProject& p) {
        JsonFile::write(p.videoFileURL.toLocalFile(), "movie");
    };
    options.services = [recognizer](EditorServices& s) {
        s.transcriptionEngine = transcriptionEngineOver(recognizer);
    };
    WindowHarness h(options);
    QAction* row = h.window->toolbar()->actionsMenu()->action("Generate Captions");
    // Started from this menu, and from elsewhere (the inspector, the palette and the
    // transcript call the model), the status line tells the same.
    const QList<std::function<void()>> starts{[&] { row->trigger(); },
                                              [&] { h.editor().generateCaptions(); }};
    for (const auto& start : starts) {
        // Clears the handler of the previous round. Otherwise the wait below would succeed at once
        // on the old one, and the speech would go to a run that has already ended.
        recognizer->handler = nullptr;
        ASSERT_TRUE(row->isEnabled());
        start();
        // Read directly after the start, before any waiting, so the first message has to be set by
        // the call itself.
        EXPECT_EQ(h.status(), "Generating captions...");
        EXPECT_FALSE(row->isEnabled());  // cannot be started twice
        ASSERT_TRUE(waitFor([&] { return static_cast<bool>(recognizer->handler); }));
        recognizer->hearHello();
        ASSERT_TRUE(waitFor([&] { return !h.editor().isGeneratingCaptions(); }));
        EXPECT_EQ(h.status(), "Captions generated.");
        // The line above pins the words; this one pins that they are the model's own message,
        // whichever way the run was started.
        EXPECT_EQ(h.status(), h.editor().captionStatusMessage());
        EXPECT_TRUE(row->isEnabled());
    }
}

TEST(EditorToolbarTest, OverlayFrameAndZoomRowsReport) {
    WindowHarness h;
    EditorActionsMenu* menu = h.window->toolbar()->actionsMenu();
    // The zoom goes in at the playhead, and 3.2 seconds is reported as 0:03.
    h.editor().seek(3.2);
    menu->action("Add Zoom")->trigger();
    EXPECT_EQ(h.status(), "Zoom added at 0:03.");
    const struct {
        const char* row;
        const char* status;
    } overlays[] = {{"Blur", "Blur overlay added."},
                    {"Highlight", "Highlight overlay added."},
                    {"Spotlight", "Spotlight overlay added."},
                    {"Text Callout", "Text callout added."}};
    for (const auto& o : overlays) {
        menu->action(o.row)->trigger();
        EXPECT_EQ(h.status(), o.status);
    }
    // One overlay for each of the four rows: none replaced another, and the zoom is not counted
    // among them.
    EXPECT_EQ(h.editor().overlays().size(), 4);

    // Makes the fake pasteboard turn the picture down, to reach the failure text of the copy.
    h.pasteboard->refuse = true;
    menu->action("Copy Current Frame")->trigger();
    EXPECT_EQ(h.status(), "Could not copy the current frame.");
}

TEST(EditorToolbarTest, CancelledPanelsChangeNothingAndFailuresCarryTheReason) {
    WindowHarness h;
    EditorActionRegistry& actions = h.window->actions();
    // Starts a command by its id and waits until it has ended, as some go on after trigger()
    // returns. An ASSERT inside a lambda leaves only the lambda, so the test itself continues
    // after such a failure.
    const auto run = [&](const char* id) {
        ASSERT_TRUE(actions.trigger(QString::fromLatin1(id)));
        ASSERT_TRUE(waitFor([&] { return !actions.isRunning(QString::fromLatin1(id)); }));
    };
    // No value stands for a panel that the user cancelled.
    h.panel->answer = std::nullopt;
    run("music.add");
    run("frame.save");
    run("assets.extract");
    // Cancelling reports nothing at all, so there is still no status. The two checks that follow
    // prove that the panels were really asked and that the commands did not just give up earlier.
    EXPECT_EQ(h.status(), std::nullopt);
    EXPECT_EQ(h.panel->suggestedName, "thumbnail.png");
    EXPECT_EQ(h.panel->folderChoices, 1);

    // Nothing can be created under /proc, so this save fails even for a privileged user.
    h.panel->answer = QStringLiteral("/proc/quillorbit/thumbnail.png");
    run("frame.save");
    ASSERT_TRUE(h.status().has_value());
    // Only the start is compared, because the reason after it depends on the system.
    EXPECT_TRUE(h.status()->startsWith("Could not save frame: ")) << h.status()->toStdString();

    const QString assets = h.sheet.folder(QStringLiteral("Assets"));
    h.panel->answer = assets;
    // The fake now returns a folder, and the report names just its last part, "Assets".
    run("assets.extract");
    EXPECT_EQ(h.status(), "Raw assets extracted to Assets.");
    EXPECT_TRUE(QFileInfo::exists(assets + "/project.json"));
}

// A save that cannot complete leaves the frame saved before as it was and says why.
TEST(EditorToolbarTest, AFrameSaveOntoAFullDiskKeepsTheOldFileAndSaysWhy) {
    SmallTmpfs disk;
    // A small file system of its own cannot be set up on every machine, so the test is skipped
    // with the reason instead of failing.
    if (disk.unavailableReason()) {
        GTEST_SKIP() << "full-disk case not run: " << disk.unavailableReason()->toStdString();
    }
    WindowHarness h;
    EditorActionRegistry& actions = h.window->actions();
    const auto save = [&] {
        ASSERT_TRUE(actions.trigger(QStringLiteral("frame.save")));
        ASSERT_TRUE(waitFor([&] { return !actions.isRunning(QStringLiteral("frame.save")); }));
    };
    // Stays set for both saves, so the second one goes to the very file the first one wrote.
    h.panel->answer = disk.filePath(QStringLiteral("thumbnail.png"));
    save();
    ASSERT_EQ(h.status(), "Saved current frame: thumbnail.png.");
    // Has to be read before the disk is filled and the second save starts, as it is the content
    // that must survive.
    const QByteArray old = contentOf(*h.panel->answer);
    disk.fill();

    save();
    EXPECT_EQ(h.status(),
              "Could not save frame: The file “thumbnail.png” couldn’t be saved: No "
              "space left on device");
    // Compares the bytes, since a file that was cut short or emptied would still exist.
    EXPECT_EQ(contentOf(*h.panel->answer), old);
}

// The palette's "Extract Raw Assets" hands the copy to the background: the palette is closed
// and the command still running, its menu row disabled and a second start refused, until the
// copy ends and reports.
TEST(EditorToolbarTest, ExtractRawAssetsFromThePaletteRunsInTheBackground) {
    WindowHarness h;
    EditorActionRegistry& actions = h.window->actions();
    QAction* row = h.window->toolbar()->actionsMenu()->action(QStringLiteral("Extract Raw Assets"));
    ASSERT_TRUE(row && row->isEnabled());
    const QString assets = h.sheet.folder(QStringLiteral("Assets"));
    h.panel->answer = assets;

    h.window->showCommandPalette();
    CommandPalette* palette = h.window->commandPalette();
    ASSERT_TRUE(palette);
    palette->searchField()->setText(QStringLiteral("Extract Raw Assets"));
    // With exactly one match, the first row is sure to be the wanted command.
    ASSERT_EQ(palette->shownRows().size(), 1);
    palette->shownRows().first()->click();

    // This group is checked straight after the click, with no wait in between, to catch the state
    // while the copy is still under way.
    EXPECT_FALSE(palette->isVisible());
    EXPECT_TRUE(actions.isRunning(QStringLiteral("assets.extract")));
    EXPECT_FALSE(row->isEnabled());
    EXPECT_EQ(h.status(), "Extracting raw assets...");
    EXPECT_FALSE(actions.trigger(QStringLiteral("assets.extract")));
    // Still 1: the refused second start did not ask for a folder again.
    EXPECT_EQ(h.panel->folderChoices, 1);

    // The row and the report are only final once the command has stopped running, so nothing below
    // may be read earlier.
    ASSERT_TRUE(waitFor([&] { return !actions.isRunning(QStringLiteral("assets.extract")); }));
    EXPECT_EQ(h.status(), "Raw assets extracted to Assets.");
    EXPECT_TRUE(row->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(assets + "/project.json"));
}

// A document naming files outside its recording's folder: those stay behind, and the status
// line says how many.
TEST(EditorToolbarTest, ExtractRawAssetsLeavesOutFilesOutsideTheRecording) {
    WindowHarness h(withTwoFilesOutsideTheRecording());
    const QString assets = h.sheet.folder(QStringLiteral("Assets"));
    h.panel->answer = assets;
    ASSERT_TRUE(h.window->actions().trigger(QStringLiteral("assets.extract")));
    ASSERT_TRUE(
        waitFor([&] { return !h.window->actions().isRunning(QStringLiteral("assets.extract")); }));

    EXPECT_EQ(h.status(), "Raw assets extracted to Assets; skipped 2 files outside the recording.");
    QStringList files = QDir(assets).entryList(QDir::Files);
    // Sorted so that the comparison does not depend on the order of the listing. QDir::Files
    // leaves out folders, so this covers the top level only; neither outside file may appear
    // there.
    files.sort();
    EXPECT_EQ(files, (QStringList{"captions.json", "project.json"}));
}

// One frame save and one raw-asset copy, started from two places: the inspector's Utilities
// buttons and the window's menu. Each place shows what it started, in its own words, and
// nothing of what the other started.
TEST(EditorToolbarTest, FileCommandsReportInTheWordsOfThePlaceThatStartedThem) {
    WindowHarness h(withTwoFilesOutsideTheRecording());
    EditorActionRegistry& actions = h.window->actions();
    EditorInspectorView* inspector = h.window->inspector();
    // The "Utilities" card is looked up in the advanced mode, so the mode has to be set before the
    // first search.
    inspector->setMode(InspectorMode::advanced);
    // Searches the card anew for every use, so no button pointer is kept while a command runs. If
    // several buttons had the text the last would win; if none has it the result is null, which is
    // why each click is preceded by an ASSERT.
    const auto cardButton = [&](const QString& text) {
        QPushButton* found = nullptr;
        for (QPushButton* b :
             inspector->card(QStringLiteral("Utilities"))->findChildren<QPushButton*>()) {
            found = b->text() == text ? b : found;
        }
        return found;
    };
    // Returns the outcome instead of asserting, so that the ASSERT at the call ends the whole test
    // and not just this lambda.
    const auto ended = [&](const char* id) {
        return waitFor([&] { return !actions.isRunning(QString::fromLatin1(id)); });
    };
    EditorActionsMenu* menu = h.window->toolbar()->actionsMenu();
    // Taken before anything is started, to show later that the inspector's commands left the
    // window's line alone.
    const std::optional<QString> windowLine = h.status();

    h.panel->answer = h.sheet.folder(QStringLiteral("card.png"));
    // First half: both commands are started from the inspector, which says "saved" and "exported"
    // in its own short form without naming the file or folder.
    ASSERT_TRUE(cardButton(QStringLiteral("Save Current Frame")));
    cardButton(QStringLiteral("Save Current Frame"))->click();
    ASSERT_TRUE(ended("frame.save"));
    EXPECT_EQ(inspector->statusMessage(), "Frame saved.");
    EXPECT_TRUE(QFileInfo::exists(*h.panel->answer));
    h.panel->answer = h.sheet.folder(QStringLiteral("CardAssets"));
    ASSERT_TRUE(cardButton(QStringLiteral("Extract Raw Assets")));
    cardButton(QStringLiteral("Extract Raw Assets"))->click();
    ASSERT_TRUE(ended("assets.extract"));
    EXPECT_EQ(inspector->statusMessage(),
              "Raw assets exported; skipped 2 files outside the recording.");
    EXPECT_TRUE(QFileInfo::exists(*h.panel->answer + "/project.json"));
    // Two commands have ended by now, and the window's line is still what it was before them.
    EXPECT_EQ(h.status(), windowLine);

    // Second half: the same two commands from the menu. New names are used, so a leftover from the
    // first half cannot satisfy these checks.
    h.panel->answer = h.sheet.folder(QStringLiteral("menu.png"));
    menu->action(QStringLiteral("Save Current Frame"))->trigger();
    ASSERT_TRUE(ended("frame.save"));
    EXPECT_EQ(h.status(), "Saved current frame: menu.png.");
    h.panel->answer = h.sheet.folder(QStringLiteral("MenuAssets"));
    menu->action(QStringLiteral("Extract Raw Assets"))->trigger();
    ASSERT_TRUE(ended("assets.extract"));
    EXPECT_EQ(h.status(),
              "Raw assets extracted to MenuAssets; skipped 2 files outside the recording.");
    // The inspector still shows its own last report, even though the same command has since run
    // again from the menu.
    EXPECT_EQ(inspector->statusMessage(),
              "Raw assets exported; skipped 2 files outside the recording.");
}
