/*
 * Drives an EditorVM over a fixture project and checks how edits become undo steps, what undo
 * leaves alone, how a new cursor style is smoothed, and how saving succeeds or fails. Each test
 * acts on the editor and then compares the sizes of the undo and redo stacks, the document and the
 * render revision. The fixture supplies a folder and an editor whose side files are already
 * loaded; some tests replace that editor with one that has other services or a clean history. One
 * test opens its own editor in the background mode and has to run the event loop before results
 * arrive.
 */
#include "EditorFixtures.h"
#include "NumberedPreviewCompositor.h"
#include "support/WaitUntil.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/resource.h>
#include <csignal>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

// Services that save the document at `path`.
EditorServices savingTo(const QString& path) {
    // The path is captured by value, so the function stays usable after the caller's string is
    // gone. The project identifier is ignored: any project saved through these services goes to
    // this one file.
    EditorServices services;
    services.documentPath = [path](const QUuid&) { return path; };
    return services;
}

// Members are built in declaration order, so the folder must stay above the editor, which is
// opened from its project. They are destroyed in reverse, so the editor is gone before the
// temporary directory is removed. Each test gets a new fixture and starts with an empty undo
// stack.
struct HistoryFixture : ::testing::Test {
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make();
    std::unique_ptr<EditorVM> editor = openSynchronously(folder->project);
};

TEST_F(HistoryFixture, UndoAndRedoSwapWholeDocuments) {
    const RecordingProject opened = editor->project();
    editor->cutRegion(1, 2);
    editor->addZoomSegment(8);
    const RecordingProject edited = editor->project();
    ASSERT_EQ(editor->undoStack().size(), 2);
    // The playhead and the selection are set after the edits and before the undos, so a difference
    // found later can only come from undoing. The identifier belongs to no overlay; the test just
    // compares the selection before and after.
    editor->setPlayheadTime(4);
    editor->selectOverlay(QUuid::createUuid());
    const auto selection = editor->selectedTimelineItem();

    editor->undo();
    editor->undo();
    EXPECT_EQ(editor->zoomSegments(), opened.zoomSegments);
    EXPECT_EQ(editor->project().zoomSegments, opened.zoomSegments);
    EXPECT_TRUE(editor->editActions().isEmpty());
    // The time stamp is part of the document that is swapped, so undo brings the old one back
    // instead of stamping the moment of the undo.
    EXPECT_EQ(editor->project().modifiedAt, opened.modifiedAt);
    EXPECT_EQ(editor->redoStack().size(), 2);
    // The project lasts 10 s, so 240 transforms are 24 a second.
    EXPECT_EQ(editor->frameTransforms().size(), 240);
    // Outside the document: unchanged.
    EXPECT_EQ(editor->captionSegments().size(), 2);
    EXPECT_EQ(editor->recordedKeyEvents().size(), 3);
    EXPECT_EQ(editor->selectedTimelineItem(), selection);
    EXPECT_EQ(editor->playheadTime(), 4);

    // On an empty undo stack, undo must neither fail nor put another entry on the redo stack.
    editor->undo();  // nothing left
    EXPECT_EQ(editor->redoStack().size(), 2);

    editor->redo();
    editor->redo();
    EXPECT_EQ(editor->zoomSegments(), edited.zoomSegments);
    // Only the cut is an edit action; the added zoom is in the zoom list, compared just above.
    EXPECT_EQ(editor->editActions().size(), 1);
    EXPECT_EQ(editor->project().modifiedAt, edited.modifiedAt);
    EXPECT_TRUE(editor->redoStack().isEmpty());

    // A new edit after an undo drops the redone future.
    editor->undo();
    // The undo just before left one step to redo. Without it the redo stack would be empty anyway
    // and the check below would show nothing.
    editor->hideCursorRegion(3, 4);
    EXPECT_TRUE(editor->redoStack().isEmpty());
}

// Plays two drags of 20 updates each. The begin call is repeated with each update, and a repeat
// inside a running drag must not open another step. The end call closes the drag, so the stack
// holds one entry after the first drag and two after the second.
TEST_F(HistoryFixture, OneUndoStepPerDrag) {
    const QUuid zoom = editor->zoomSegments().first().id;
    const QList<ZoomSegment> before = editor->zoomSegments();
    for (int drag = 1; drag <= 2; ++drag) {
        for (int i = 0; i < 20; ++i) {
            editor->beginInteractiveEdit();
            // The start moves from 1 s to 1.19 s in each drag, while the end is 4 s in the first
            // and 5 s in the second, so both drags leave a different document.
            editor->updateZoomSegmentTiming(zoom, 1 + i * 0.01, 3 + drag);
            EXPECT_TRUE(editor->isTimelineItemInteractionActive());
        }
        editor->endInteractiveEdit();
        EXPECT_FALSE(editor->isTimelineItemInteractionActive());
        EXPECT_EQ(editor->undoStack().size(), drag);
    }
    editor->undo();
    editor->undo();
    EXPECT_EQ(editor->zoomSegments(), before);
    EXPECT_FALSE(editor->isApplyingTimelineChanges());
}

// An operation takes its step whether or not the document comes out changed: the same look
// twice, a removal of an identifier no item has on a present list, a drag that ends where it
// began, automatic zooms regenerated as they were. Each case starts from the same opened project
// with a card, an overlay, an effect segment and a speed change, its zooms automatic.
TEST_F(HistoryFixture, EveryOperationTakesItsStepAlsoWhenNothingChanges) {
    // Brackets the given updates as one drag, so they count as one step however many calls they
    // make.
    const auto drag = [&](const std::function<void()>& updates) {
        editor->beginInteractiveEdit();
        updates();
        editor->endInteractiveEdit();
    };
    // These two carry values from a case's action to its check. The functions in the table capture
    // them by reference, so they have to be declared before it and outlive it.
    StylePreset afterFirstLook;
    QList<ZoomSegment> zoomsBefore;
    // The undo stack must grow by exactly `steps`, while `revisions` is only a lower bound on the
    // growth of the render revision. A bound of 0 leaves the drags and the regeneration free to
    // redraw or not.
    const struct {
        const char* name;
        std::function<void()> act;
        qsizetype steps;
        qint64 revisions;  // at least
        std::function<void(const RecordingProject& before)> check;
    } cases[] = {
        {"the same look pressed twice",
         [&] {
             editor->applyLookPreset(EditorLookPreset::course);
             // The style is kept after the first press because the second press is compared with
             // the first, not with the opened document.
             afterFirstLook = editor->project().style;
             editor->applyLookPreset(EditorLookPreset::course);
         },
         2, 2,
         [&](const RecordingProject&) { EXPECT_EQ(editor->project().style, afterFirstLook); }},
        {"removing an overlay no item has", [&] { editor->removeOverlay(QUuid::createUuid()); }, 1,
         1,
         [&](const RecordingProject& before) {
             EXPECT_EQ(editor->project().overlayElements, before.overlayElements);
         }},
        {"removing a card no item has", [&] { editor->removeTitleCard(QUuid::createUuid()); }, 1, 1,
         [&](const RecordingProject& before) {
             EXPECT_EQ(editor->project().titleCardSegments, before.titleCardSegments);
         }},
        {"removing an effect segment no item has",
         [&] { editor->removeEffectSegment(QUuid::createUuid()); }, 1, 1,
         [&](const RecordingProject& before) {
             EXPECT_EQ(editor->project().effectSegments, before.effectSegments);
         }},
        {"a card dragged away and back",
         [&] {
             // The card is copied before the drag, so the second update can put back its exact
             // values. In between it lies 1 s later.
             const TitleCardSegment card = editor->titleCards().first();
             drag([&] {
                 TitleCardSegment moved = card;
                 moved.startTime += 1;
                 moved.endTime += 1;
                 editor->updateTitleCard(moved);
                 editor->updateTitleCard(card);
             });
         },
         1, 0,
         [&](const RecordingProject& before) {
             EXPECT_EQ(editor->project().titleCardSegments, before.titleCardSegments);
         }},
        {"a zoom drag that ends where it began",
         [&] {
             const ZoomSegment zoom = editor->zoomSegments().first();
             drag([&] { editor->updateZoomSegmentTiming(zoom.id, zoom.startTime, zoom.endTime); });
         },
         1, 0,
         [&](const RecordingProject& before) {
             // Only the times are compared here; the whole document is compared once the step has
             // been undone.
             EXPECT_EQ(editor->zoomSegments().first().startTime,
                       before.zoomSegments.first().startTime);
             EXPECT_EQ(editor->zoomSegments().first().endTime, before.zoomSegments.first().endTime);
         }},
        {"a speed drag that ends where it began",
         [&] {
             // The set-up calls setSpeed last, so the last action is the speed change. Another
             // action added after it there would point this case at the wrong item.
             const EditAction speed = editor->editActions().last();
             drag(
                 [&] { editor->updateEditActionTiming(speed.id, speed.startTime, speed.endTime); });
         },
         1, 0,
         [&](const RecordingProject&) {
             const EditAction& speed = editor->editActions().last();
             // A retiming passes only the times, so the factor from the set-up must come through
             // unchanged.
             EXPECT_EQ(speed.value, std::optional(1.5));
             EXPECT_EQ(speed.description, "Speed 0:06 to 0:08");  // a retiming relabels it
         }},
        {"automatic zooms regenerated as they were",
         [&] {
             zoomsBefore = editor->zoomSegments();
             EXPECT_TRUE(editor->regenerateAutomaticZooms(true));
         },
         1, 0,
         [&](const RecordingProject&) {
             const QList<ZoomSegment> zooms = editor->zoomSegments();
             ASSERT_EQ(zooms.size(), zoomsBefore.size());
             for (qsizetype i = 0; i < zooms.size(); ++i) {
                 EXPECT_NE(zooms[i].id, zoomsBefore[i].id) << i;  // a new identifier each
                 // The old identifier is put into a copy, so the comparison tests the remaining
                 // fields.
                 ZoomSegment same = zooms[i];
                 same.id = zoomsBefore[i].id;
                 EXPECT_EQ(same, zoomsBefore[i]) << i;
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The functions in the table reach the editor through the fixture's member, so replacing
        // it here makes them act on the new one.
        editor = openSynchronously(folder->project);
        // The drag and regeneration cases need a first zoom, and it has to be an automatic one.
        ASSERT_FALSE(editor->zoomSegments().isEmpty());
        ASSERT_EQ(editor->zoomSegments().first().source, ZoomSource::automatic);
        editor->addTitleCard(TitleCardKind::section, 3);
        editor->addOverlay(OverlayType::blur, 2);
        ASSERT_TRUE(editor->addEffectSegment(4, 6, EffectSegmentPreset::quiet));
        editor->setSpeed(6, 8, 1.5);
        // Taken after the set-up edits, so that the counts below measure the action alone.
        const RecordingProject before = editor->project();
        const qsizetype steps = editor->undoStack().size();
        const qint64 revision = editor->renderRevision();

        c.act();
        EXPECT_EQ(editor->undoStack().size(), steps + c.steps);
        EXPECT_GE(editor->renderRevision(), revision + c.revisions);
        c.check(before);
        // Taking the steps back returns the document as it was.
        for (qsizetype i = 0; i < c.steps; ++i) {
            // Twice for the look pressed twice, once for the other cases.
            editor->undo();
        }
        EXPECT_TRUE(editor->project().hasSameContent(before));
    }
}

TEST_F(HistoryFixture, ASettingsChangeIsAStepOfItsOwn) {
    editor->cutRegion(1, 2);
    // The opposite of the opened value, so the first change is a real one whatever the default is.
    const bool newShadow = !editor->project().style.shadowEnabled;
    int revisions = 0;
    QObject::connect(editor.get(), &EditorVM::renderRevisionChanged, [&] { ++revisions; });
    editor->changeProject([&](RecordingProject& p) { p.style.shadowEnabled = newShadow; });
    EXPECT_EQ(revisions, 1);
    EXPECT_EQ(editor->undoStack().size(), 2);
    // A change that changes nothing takes no step.
    editor->changeProject([&](RecordingProject& p) { p.style.shadowEnabled = newShadow; });
    // A group with nothing in it counts as no change, so the stack still holds just the cut and
    // the setting.
    editor->asOneStep([] {});
    EXPECT_EQ(editor->undoStack().size(), 2);

    editor->undo();  // the setting alone
    EXPECT_NE(editor->project().style.shadowEnabled, newShadow);
    EXPECT_EQ(editor->editActions().size(), 1);
    editor->redo();
    EXPECT_EQ(editor->project().style.shadowEnabled, newShadow);

    // A cut, then a chapter: one undo takes back the chapter only.
    editor->addChapter(4);
    editor->undo();
    // The fallback accepts a document without a marker list as well as one whose list is empty.
    EXPECT_TRUE(editor->project().chapterMarkers.value_or(QList<ChapterMarker>()).isEmpty());
    EXPECT_EQ(editor->editActions().size(), 1);
}

// An editor opened synchronously has the new smoothing when changeProject returns, so the result
// is read without running the event loop. The number of frames stays the same while their content
// changes.
TEST_F(HistoryFixture, MarkingModifiedResmoothsForANewCursorStyle) {
    const QList<CursorFrame> smoothed = editor->smoothedCursor();
    RecordingProject changed = editor->project();
    changed.style.cursorStyle = CursorMovementStyle::slow;
    editor->changeProject([&](RecordingProject& d) { d = changed; });
    EXPECT_EQ(editor->smoothedCursor().size(), smoothed.size());
    EXPECT_NE(editor->smoothedCursor(), smoothed);
}

TEST_F(HistoryFixture, InTheWindowANewCursorStyleIsSmoothedInTheBackground) {
    EditorVM opened(folder->project);  // side files and smoothing in the background
    ASSERT_TRUE(waitFor([&] { return !opened.isLoadingProjectMedia(); }));
    const QList<CursorFrame> smoothed = opened.smoothedCursor();
    ASSERT_FALSE(smoothed.isEmpty());
    const qint64 revision = opened.renderRevision();
    opened.changeProject(
        [](RecordingProject& d) { d.style.cursorStyle = CursorMovementStyle::slow; });
    EXPECT_EQ(opened.smoothedCursor(), smoothed);  // the last smoothing until the new one is ready
    ASSERT_TRUE(waitFor([&] { return opened.smoothedCursor() != smoothed; }));
    // The same smoothing as one made at once.
    editor->changeProject(
        [](RecordingProject& d) { d.style.cursorStyle = CursorMovementStyle::slow; });
    EXPECT_EQ(opened.smoothedCursor(), editor->smoothedCursor());
    // One revision could come from the style change alone. Going beyond that shows that the
    // arrival of the new smoothing counted too.
    EXPECT_GT(opened.renderRevision(), revision + 1);  // the preview is drawn again for it

    // A smoothing still running when the window closes is dropped.
    const QList<CursorFrame> kept = opened.smoothedCursor();
    const qint64 closedAt = opened.renderRevision();
    opened.changeProject(
        [](RecordingProject& d) { d.style.cursorStyle = CursorMovementStyle::default_; });
    // The event loop does not run between the change and this call, so the smoothing just started
    // has not been delivered yet.
    opened.cancelBackgroundWork();
    // Read before the event loop runs for 300 ms: a smoothing delivered in spite of the cancel
    // would raise the revision or replace the frames.
    const qint64 afterChange = opened.renderRevision();
    spin(300);
    EXPECT_EQ(opened.smoothedCursor(), kept);
    EXPECT_EQ(opened.renderRevision(), afterChange);
    EXPECT_GT(afterChange, closedAt);
}

TEST_F(HistoryFixture, BackgroundMusicIsItsOwnUndoStep) {
    // Unlike removing an unknown overlay or card, removing music when there is none takes no step.
    editor->removeBackgroundMusic();  // none set
    EXPECT_TRUE(editor->undoStack().isEmpty());

    const QUrl music = QUrl::fromLocalFile(folder->path("music.mp3"));
    editor->setBackgroundMusic(music);
    EXPECT_EQ(editor->project().style.backgroundMusicURL, std::optional(music));
    EXPECT_EQ(editor->undoStack().size(), 1);

    // The same file again is a step too, stamped and shown like any other choice.
    const QDateTime stamped = editor->project().modifiedAt;
    // Waits for the clock to pass the first stamp. Otherwise the second choice could fall on the
    // same time and the strict comparison below would fail.
    ASSERT_TRUE(
        quillorbit::testing::waitUntil([&] { return QDateTime::currentDateTimeUtc() > stamped; }));
    const qint64 revision = editor->renderRevision();
    editor->setBackgroundMusic(music);
    EXPECT_EQ(editor->undoStack().size(), 2);
    EXPECT_GT(editor->project().modifiedAt, stamped);
    EXPECT_GT(editor->renderRevision(), revision);

    editor->removeBackgroundMusic();
    EXPECT_EQ(editor->project().style.backgroundMusicURL, std::nullopt);
    // Three steps are on the stack: two choices of the same file and the removal. The first undo
    // brings the music back, the second shows no difference in the URL, and the third reaches the
    // state without music.
    editor->undo();
    EXPECT_EQ(editor->project().style.backgroundMusicURL, std::optional(music));
    editor->undo();  // the second choice
    EXPECT_EQ(editor->project().style.backgroundMusicURL, std::optional(music));
    editor->undo();
    EXPECT_EQ(editor->project().style.backgroundMusicURL, std::nullopt);
}

TEST_F(HistoryFixture, Selection) {
    const QUuid zoom = editor->zoomSegments().first().id;
    editor->selectZoomSegment(zoom);
    EXPECT_EQ(editor->selectedZoomSegmentID(), std::optional(zoom));
    EXPECT_EQ(editor->selectedTimelineItem(),
              (TimelineSelection{TimelineSelection::Kind::zoom, zoom}));

    // No card has this identifier, and it is selected all the same: selecting does not look the
    // item up. It also takes the selection away from the zoom.
    const QUuid title = QUuid::createUuid();
    editor->selectTitleCard(title);
    EXPECT_EQ(editor->selectedZoomSegmentID(), std::nullopt);
    EXPECT_EQ(editor->selectedTimelineItem(),
              (TimelineSelection{TimelineSelection::Kind::titleCard, title}));

    editor->selectZoomSegment(zoom);
    // Clearing through the overlay's selector clears whatever is selected, here a zoom.
    editor->selectOverlay(std::nullopt);
    EXPECT_EQ(editor->selectedZoomSegmentID(), std::nullopt);
    EXPECT_EQ(editor->selectedTimelineItem(), std::nullopt);

    editor->selectEffectSegment(title);
    editor->setSelectedRangeStart(1.5);
    editor->setSelectedRangeEnd(3);
    // Drops the selected item but leaves the range of 1.5 s to 3 s; the call further down clears
    // the range as well.
    editor->clearTimelineSelection();
    EXPECT_EQ(editor->selectedTimelineItem(), std::nullopt);
    EXPECT_EQ(editor->selectedRangeStart(), std::optional(1.5));
    editor->clearTimelineInteractionSelection();
    EXPECT_EQ(editor->selectedRangeStart(), std::nullopt);
    EXPECT_EQ(editor->selectedRangeEnd(), std::nullopt);
}

TEST_F(HistoryFixture, SavingWritesASanitisedDocument) {
    const QString path = folder->path("saved.json");
    editor = openSynchronously(folder->project, savingTo(path));
    editor->cutRegion(1, 2);
    editor->saveProject();
    const RecordingProject saved = RecordingProject::readFile(path);
    EXPECT_EQ(saved.id, folder->project.id);
    ASSERT_EQ(saved.editActions.size(), 1);
    EXPECT_EQ(saved.editActions.first().description, "Cut 0:01 to 0:02");
    // The zooms generated from the presses at 2 s and 6 s are saved with the document, although
    // the fixture's project sets none.
    EXPECT_EQ(saved.zoomSegments.size(), 2);
    EXPECT_GT(editor->project().modifiedAt, folder->project.modifiedAt);
    // Saving neither adds a step nor empties the history, so the cut can still be undone.
    EXPECT_EQ(editor->undoStack().size(), 1);
}

TEST_F(HistoryFixture, SavingKeepsThePreviewsFrames) {
    EditorServices services = savingTo(folder->path("saved.json"));
    services.makePreviewCompositor = testing::NumberedPreviewCompositor::factory();
    editor = openSynchronously(folder->project, std::move(services));
    editor->cutRegion(1, 2);
    // Must run before the frame is cached below, or this redraw could be mistaken for one caused
    // by the save.
    QCoreApplication::processEvents();  // the redraw the cut queued
    PreviewSession& session = editor->previewSession();
    // Asks for the frame at 3 s and makes sure it is cached, since the check after the save means
    // nothing otherwise.
    ASSERT_TRUE(session.frameNow(3.0));
    ASSERT_TRUE(session.isCached(3.0));
    const qint64 revision = editor->renderRevision();
    editor->saveProject();
    QCoreApplication::processEvents();  // a redraw queued by the save would come here
    EXPECT_TRUE(session.isCached(3.0));
    EXPECT_EQ(editor->renderRevision(), revision);
}

// Limits the size of files this process writes for as long as it lives.
class FileSizeLimit {
  public:
    // The limit and the signal handler belong to the whole process, so other files written during
    // the object's life are limited too. Keep its scope small.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Ignored before the limit is lowered: by default this signal ends the process, while with
        // it ignored the write returns an error that the save can report.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a signal
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the handler, so the signal is still ignored for as long as the
    // low limit holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit old_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(HistoryFixture, AFailedSaveIsReportedAndKeepsThePreviousDocument) {
    const QString path = folder->path("saved.json");
    editor = openSynchronously(folder->project, savingTo(path));
    editor->saveProject();
    // An unreadable file gives an empty array, which the size check below turns into a failure.
    const QByteArray previous = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // More than the 100 bytes allowed below, so a file cut off at the limit could not pass for the
    // previous document.
    ASSERT_GT(previous.size(), 200);

    // A document larger than the file's write buffer, so the short write shows at once.
    for (int i = 0; i < 150; ++i) {
        // Each cut lasts 0.05 s and the next begins 0.01 s after it ends, so they stay separate.
        // The first is 0 to 0.05 s and the last 8.94 to 8.99 s, inside the 10 s of the project.
        editor->cutRegion(i * 0.06, i * 0.06 + 0.05);
    }
    // Stays empty if the save does not throw, and then the check of the message fails.
    QString failure;
    {
        // Ends with this block, so the checks and the later save run without the limit.
        const FileSizeLimit limit(100);
        try {
            editor->saveProject();
        } catch (const Error& e) {
            failure = e.caseName() + ": " + e.userMessage();
        }
    }
    EXPECT_TRUE(failure.startsWith("writeFailed: The file “saved.json” couldn’t be saved"))
        << failure.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), previous);
    // The pattern also matches longer names that begin with the document's name, which is how a
    // leftover with a suffix would show.
    EXPECT_EQ(QDir(folder->dir.path()).entryList({"saved.json*"}, QDir::Files),
              QStringList{"saved.json"});          // no temporary file left behind
    EXPECT_EQ(editor->editActions().size(), 150);  // the work is still there to save again

    // A folder that does not exist fails too.
    editor = openSynchronously(folder->project, savingTo(folder->path("missing/saved.json")));
    // Saving does not create the folder; it throws the same error type as the short write.
    EXPECT_THROW(editor->saveProject(), Error);
}

}  // namespace
}  // namespace quillorbit
