/*
 * Exercises the one-press finish, the look presets, the smart title cards and the raw export.
 * Fixture tests work through an editor opened on a project folder and compare its project, undo
 * stack and exported files; the planner tests call SmartFinishPlanner directly on projects built
 * in memory. Tests that need other project data copy `folder->project`, change the copy and open
 * it in a new editor that replaces the fixture's.
 */
#include "EditorFixtures.h"

#include "editor/SmartFinishPlanner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

// Member order matters: `editor` is initialised from `folder`, so `folder` must be declared first,
// and it is then also destroyed last. GoogleTest builds a new fixture for each test, so undo
// counts do not carry over from one test to the next.
struct FinishFixture : ::testing::Test {
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make(FolderLayout::recordings);
    std::unique_ptr<EditorVM> editor = openSynchronously(folder->project, folder->services());
};

TEST_F(FinishFixture, SmartFinishOnATenSecondRecording) {
    ASSERT_EQ(editor->zoomSegments().size(), 2);  // automatic, from the cursor's presses
    // Copied before the finish, which regenerates these zooms, so that the undo below is held to
    // the loaded list.
    const QList<ZoomSegment> loadedZooms = editor->zoomSegments();
    const ProductionFinishSummary summary = editor->applySmartFinish();
    EXPECT_EQ(summary, (ProductionFinishSummary{2, 1, true, true, false, true}));

    const auto cards = editor->titleCards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].kind, TitleCardKind::intro);
    EXPECT_EQ(cards[0].startTime, 0);
    EXPECT_DOUBLE_EQ(cards[0].endTime, 1.8);
    EXPECT_EQ(cards[0].title, "Fixture");
    EXPECT_EQ(cards[0].subtitle, "");
    EXPECT_EQ(cards[0].style, TitleCardStyle::gradient);
    EXPECT_EQ(cards[0].accentColor, (CodableColor{0.23, 0.51, 0.96, 1}));
    EXPECT_FLOAT_EQ(cards[0].backgroundOpacity, 0.86f);
    EXPECT_EQ(cards[1].kind, TitleCardKind::outro);
    // The outro ends with the recording, so its length of 1.6 s puts the start at 10 - 1.6 = 8.4
    // s.
    EXPECT_DOUBLE_EQ(cards[1].startTime, 8.4);
    EXPECT_EQ(cards[1].endTime, 10);
    EXPECT_EQ(cards[1].title, "Thanks for watching");
    EXPECT_FLOAT_EQ(cards[1].backgroundOpacity, 0.82f);

    const RecordingProject& p = editor->project();
    EXPECT_EQ(p.chapterMarkers->at(0).title, "Hello");
    EXPECT_EQ(p.subtitlesEnabled, true);
    // The shortcut setting is held twice, on the project and in its style, and the finish has to
    // set both.
    EXPECT_TRUE(p.showKeyboardShortcuts);
    EXPECT_TRUE(p.style.showKeyboardShortcuts);
    EXPECT_TRUE(p.style.watermarkEnabled);
    EXPECT_EQ(p.style.watermarkText, "Fixture");
    EXPECT_EQ(p.style.watermarkPosition, WatermarkPosition::topRight);
    EXPECT_FLOAT_EQ(p.style.watermarkOpacity, 0.42f);
    EXPECT_DOUBLE_EQ(p.style.watermarkScale, 0.95);
    // `folder->project` still has the state from before the finish and serves as the earlier time.
    EXPECT_GT(p.modifiedAt, folder->project.modifiedAt);

    const ProductionReadiness ready = editor->productionReadiness();
    // Six of the eight values are true, which is the completed count expected next.
    EXPECT_EQ(ready, (ProductionReadiness{true, true, true, true, false, true, true, false}));
    EXPECT_EQ(ready.completedCount(), 6);

    // One undo step, the zooms regenerated for the look included.
    ASSERT_EQ(editor->undoStack().size(), 1);
    editor->undo();
    EXPECT_TRUE(editor->titleCards().isEmpty());
    EXPECT_EQ(editor->zoomSegments(), loadedZooms);
    EXPECT_FALSE(editor->project().style.watermarkEnabled);

    // With a zoom of the user's: one step, the zooms kept; chapters already there stay.
    editor->addZoomSegment(8);
    // Taken after the zoom was added: the whole project is assigned back below, and an earlier
    // copy would drop that zoom again.
    RecordingProject withChapters = editor->project();
    withChapters.chapterMarkers =
        QList<ChapterMarker>{{QUuid::createUuid(), 1, "A"}, {QUuid::createUuid(), 5, "B"}};
    editor->changeProject([&](RecordingProject& d) { d = withChapters; });
    const QList<ZoomSegment> zooms = editor->zoomSegments();
    // Counted after both edits, so that only the finish can account for the one extra step.
    const qsizetype steps = editor->undoStack().size();
    // The count covers the chapters the project ends up with, here the two that were already
    // there.
    EXPECT_EQ(editor->applySmartFinish().chapterCount, 2);
    EXPECT_EQ(editor->undoStack().size(), steps + 1);
    EXPECT_EQ(editor->zoomSegments(), zooms);
    EXPECT_EQ(editor->project().chapterMarkers->size(), 2);
}

TEST_F(FinishFixture, LooksAndSmartTitleCardsAreUndoSteps) {
    editor->applyLookPreset(EditorLookPreset::minimal);
    EXPECT_EQ(editor->undoStack().size(), 1);  // the regenerated automatic zooms included
    EXPECT_EQ(editor->addSmartTitleCards(), 2);
    EXPECT_EQ(editor->undoStack().size(), 2);

    RecordingProject bare = folder->project;
    // This URL is pointed at a file the test does not create, while the optional captions and key
    // events are simply cleared. Together with the plain style below, this brings the readiness
    // count down to 0.
    bare.cursorDataFileURL = QUrl::fromLocalFile(folder->path("none.json"));
    bare.captionsFileURL.reset();
    bare.keyEventsFileURL.reset();
    bare.zoomSegments.clear();
    bare.style.backgroundType = BackgroundType::solid;
    bare.style.padding = 0;
    bare.style.shadowEnabled = false;
    bare.style.watermarkEnabled = false;
    // The new editor starts with its own undo stack, so the single step expected below comes from
    // the look alone.
    editor = openSynchronously(bare, folder->services());
    EXPECT_EQ(editor->productionReadiness().completedCount(), 0);
    editor->applyLookPreset(EditorLookPreset::studio);
    EXPECT_EQ(editor->undoStack().size(), 1);  // no cursor track: no zooms to make
    EXPECT_TRUE(editor->productionReadiness().lookReady);
}

// Whether a look takes a step is the look's decision, not the clock's: pressed twice at once,
// the same look is two steps every time, also when the project already has it.
TEST_F(FinishFixture, TheSameLookTwiceIsTwoStepsWhateverTheClock) {
    editor->addManualZoomSegment(4, 2, Rect(0, 0, 960, 540));  // zooms the looks keep
    // Only the first of the forty presses can find the project without this look; each later one
    // applies what is already there and must still add a step.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const qsizetype steps = editor->undoStack().size();
        editor->applyLookPreset(EditorLookPreset::course);
        editor->applyLookPreset(EditorLookPreset::course);
        ASSERT_EQ(editor->undoStack().size(), steps + 2);
    }
}

// Sets only an id, a title and a duration, so a planner result depends on these, on defaults and
// on what the test adds.
RecordingProject projectOf(double seconds, const QString& title = "Demo") {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.title = title;
    p.duration = MediaTime::fromSeconds(seconds);
    return p;
}

TEST(SmartFinishPlannerTest, IntroAndOutroByDuration) {
    // An intro of 18 percent of the duration, held between 1.2 and 2.4 s and cut at the
    // recording's end, fits all rows: 10 s gives 1.8, 4 s gives 0.72 and so 1.2, 100 s gives 18
    // and so 2.4, and 1 s leaves room for only 1. The outro is 1.6 s long at 10 s and 2.4 s at 100
    // s; at 4 s and below there is none.
    const struct {
        double seconds;
        double introEnd;
        std::optional<std::pair<double, double>> outro;
    } cases[] = {
        {10, 1.8, std::pair(8.4, 10.0)},
        {3, 1.2, std::nullopt},
        {1, 1, std::nullopt},
        {4, 1.2, std::nullopt},
        {100, 2.4, std::pair(97.6, 100.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto cards = SmartFinishPlanner::smartTitleCards(projectOf(c.seconds));
        // An assertion, not an expectation, because the lines below index into the list.
        ASSERT_EQ(cards.size(), c.outro ? 2 : 1);
        EXPECT_DOUBLE_EQ(cards[0].endTime, c.introEnd);
        if (c.outro) {
            EXPECT_DOUBLE_EQ(cards[1].startTime, c.outro->first);
            EXPECT_DOUBLE_EQ(cards[1].endTime, c.outro->second);
        }
    }
}

TEST(SmartFinishPlannerTest, CardsKeepSectionsAndReadTheSharePage) {
    RecordingProject p = projectOf(30);
    TitleCardSegment section{QUuid::createUuid(),
                             5,
                             7,
                             TitleCardKind::section,
                             TitleCardStyle::lowerThird,
                             "Part",
                             "",
                             {},
                             0.7f};
    // Copied from the section, then given its own id, kind and start, so the planner can tell the
    // two apart only by these.
    TitleCardSegment oldIntro = section;
    oldIntro.id = QUuid::createUuid();
    oldIntro.kind = TitleCardKind::intro;
    oldIntro.startTime = 0;
    // Stored with the section first, although the intro starts earlier; the result below is
    // expected in time order.
    p.titleCardSegments = QList<TitleCardSegment>{section, oldIntro};
    SharePageSettings share;
    // The spaces around the name and the URL must be gone in the subtitles and the watermark.
    share.creatorName = "  Ada ";
    share.callToActionLabel = "Try it";
    share.callToActionURL = " https://example.org/try ";
    share.accentColor = {1, 0, 0, 1};
    p.sharePageSettings = share;

    const auto cards = SmartFinishPlanner::smartTitleCards(p);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].kind, TitleCardKind::intro);
    // A new id shows that the old intro was replaced, not kept beside the new one or reused.
    EXPECT_NE(cards[0].id, oldIntro.id);
    EXPECT_EQ(cards[0].subtitle, "By Ada");
    EXPECT_EQ(cards[0].accentColor, (CodableColor{1, 0, 0, 1}));
    EXPECT_EQ(cards[1], section);
    EXPECT_EQ(cards[2].title, "Try it");
    EXPECT_EQ(cards[2].subtitle, "https://example.org/try");
    // The creator's name is preferred to the project title, which is "Demo" here.
    EXPECT_EQ(SmartFinishPlanner::preferredWatermarkText(p), "Ada");

    // A watermark text may have up to 28 characters: 28 are kept, 29 give way to the fixed name.
    // In the first row the long override decides, and the short title "Demo" is not used in its
    // place. The intro title has no such limit in these rows, and a title of spaces counts as
    // empty for both.
    const struct {
        QString title;
        std::optional<QString> titleOverride;
        QString watermark;
        QString introTitle;
    } texts[] = {
        {"Demo", QString(40, QLatin1Char('t')), "QuillOrbit", QString(40, QLatin1Char('t'))},
        {QString(28, QLatin1Char('x')), std::nullopt, QString(28, QLatin1Char('x')),
         QString(28, QLatin1Char('x'))},
        {QString(29, QLatin1Char('x')), std::nullopt, "QuillOrbit", QString(29, QLatin1Char('x'))},
        {"   ", std::nullopt, "", "New Recording"},
    };
    for (const auto& t : texts) {
        RecordingProject q = projectOf(10, t.title);
        if (t.titleOverride) {
            q.sharePageSettings = SharePageSettings();
            q.sharePageSettings->titleOverride = *t.titleOverride;
        }
        EXPECT_EQ(SmartFinishPlanner::preferredWatermarkText(q), t.watermark);
        EXPECT_EQ(SmartFinishPlanner::smartTitleCards(q)[0].title, t.introTitle);
    }

    // No watermark text: the settings stay as they were.
    RecordingProject blank = projectOf(10, "   ");
    // A marker text: writing the empty preferred text without a check would wipe it out.
    blank.style.watermarkText = "Kept";
    blank.style.watermarkEnabled = false;
    const auto summary = SmartFinishPlanner::finish(blank, {}, false);
    EXPECT_FALSE(summary.watermarkEnabled);
    EXPECT_FALSE(blank.style.watermarkEnabled);
    EXPECT_EQ(blank.style.watermarkText, "Kept");
    EXPECT_EQ(summary.chapterCount, 1);  // by interval: 0 s in a 10 s recording
}

TEST_F(FinishFixture, RawExportNeverReplacesAFile) {
    JsonFile::write(folder->path("raw_video.mov"), "movie");
    JsonFile::write(folder->path("webcam"), "camera");
    RecordingProject p = folder->project;
    // Exported files are named by their role and keep the source's suffix. This source has none,
    // so the copy is plain `webcam`; `camera.mov` in the next test becomes `webcam.mov`.
    p.webcamFileURL = QUrl::fromLocalFile(folder->path("webcam"));
    // No such file is written, and the export is expected to go on without it.
    p.micAudioFileURL = QUrl::fromLocalFile(folder->path("missing.m4a"));
    editor = openSynchronously(p, folder->services());

    const QString out = folder->dir.filePath("export/raw");
    QDir().mkpath(out);
    // These two take names the export wants for itself, so its own files must move on to
    // `raw-video-2.mov` and `project-2.json`.
    JsonFile::write(out + "/raw-video.mov", "theirs");
    JsonFile::write(out + "/project.json", "theirs too");
    editor->exportRawAssets(out);

    QStringList files = QDir(out).entryList(QDir::Files);
    // Plain string order puts "-" before ".", which is why the numbered names come first in the
    // expected list.
    files.sort();
    EXPECT_EQ(files,
              (QStringList{"captions.json", "cursor-data.json", "key-events.json", "project-2.json",
                           "project.json", "raw-video-2.mov", "raw-video.mov", "webcam"}));
    QFile theirs(out + "/raw-video.mov");
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "theirs");
    QFile copied(out + "/raw-video-2.mov");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "movie");
    QFile document(out + "/project-2.json");
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    const QByteArray json = document.readAll();
    // A line break, four spaces and a quote are how Qt's indented JSON starts a top-level key;
    // compact output has no such sequence.
    EXPECT_TRUE(json.contains("\n    \"")) << "pretty-printed";
    EXPECT_EQ(RecordingProject::fromJson(QJsonDocument::fromJson(json).object()).id, p.id);

    // A folder that cannot be made fails.
    EXPECT_THROW(editor->exportRawAssets(out + "/raw-video.mov/inside"), Error);
}

// A document can name any file; only the recording's own media folder is copied from, with
// links and ".." resolved, and what is left out is counted.
TEST_F(FinishFixture, RawExportCopiesOnlyFilesOfTheRecordingsFolder) {
    // Lies beside the media folder, one level up from what `folder->path` gives, as the ".." path
    // below relies on.
    const QString secret = folder->dir.filePath("private.json");
    JsonFile::write(secret, "private");
    JsonFile::write(folder->path("raw_video.mov"), "movie");
    ASSERT_TRUE(QFile::link(secret, folder->path("mic.m4a")));
    ASSERT_TRUE(QFile::link(folder->path("raw_video.mov"), folder->path("camera.mov")));
    RecordingProject p = folder->project;
    // Four URLs leave the folder, each in its own way: a direct path, an absolute system path, a
    // link that points out and a "..". They make up the count of 4 returned by the export.
    p.cursorDataFileURL = QUrl::fromLocalFile(secret);
    p.keyEventsFileURL = QUrl::fromLocalFile("/etc/passwd");
    p.micAudioFileURL = QUrl::fromLocalFile(folder->path("mic.m4a"));
    p.systemAudioFileURL = QUrl::fromLocalFile(folder->path("../private.json"));
    p.webcamFileURL = QUrl::fromLocalFile(folder->path("camera.mov"));  // a link kept inside
    editor = openSynchronously(p, folder->services());

    const QString out = folder->dir.filePath("export/raw");
    EXPECT_EQ(editor->exportRawAssets(out), 4);

    // `QDir::System` also lists links whose target does not exist, so a broken link left in the
    // export would show up here.
    QStringList files = QDir(out).entryList(QDir::Files | QDir::System);
    files.sort();
    EXPECT_EQ(files, (QStringList{"captions.json", "project.json", "raw-video.mov", "webcam.mov"}));
    QFile camera(out + "/webcam.mov");
    ASSERT_TRUE(camera.open(QIODevice::ReadOnly));
    // The content is that of the movie the link leads to.
    EXPECT_EQ(camera.readAll(), "movie");
}

}  // namespace
}  // namespace quillorbit
