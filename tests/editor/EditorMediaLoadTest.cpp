/*
 * Checks how an editor takes in the cursor, key and caption files of a project: their size limits,
 * unusable content, which zooms the load may replace, and edits made while it runs. The limit and
 * content tests rewrite one of the fixture's files, open an editor synchronously and look at its
 * state or at what it printed. The tests of edits during a load open the editor in the background
 * mode, change it before the event loop runs and then wait for the result. One test calls the
 * loader directly to follow the storage of the cursor frames from one load to the next.
 */
#include "EditorFixtures.h"

#include "editor/EditorMediaLoader.h"

#include <QFile>

#include <utility>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

// A file of `size` bytes whose content is `head` followed by a hole (read as zero bytes).
void writeSparse(const QString& path, qint64 size, const QByteArray& head = {}) {
    // Resizing past the written bytes makes the hole, so even the largest file takes little disk
    // space where the file system supports holes. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(head);
    ASSERT_TRUE(file.resize(size));
}

// `text` padded with spaces to exactly `size` bytes: still valid JSON.
void writePadded(const QString& path, const QByteArray& text, qint64 size) {
    // JSON allows white space after the value, so the size changes and the decoded content does
    // not. `size` must not be smaller than the text, or the padding count would be negative.
    QByteArray bytes = text;
    bytes.append(QByteArray(size - text.size(), ' '));
    JsonFile::write(path, bytes);
}

// An unreadable file gives an empty array, just as an empty file does.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the editor prints on standard output while it opens `project`.
QString printedWhileOpening(const RecordingProject& project) {
    ::testing::internal::CaptureStdout();
    // The returned editor is destroyed at the end of this statement, so anything it prints while
    // closing is captured too.
    openSynchronously(project);
    return QString::fromStdString(::testing::internal::GetCapturedStdout());
}

TEST(EditorMediaLoadTest, SizeLimitsAcceptExactlyTheLimit) {
    QTemporaryDir dir;
    const struct {
        qint64 limit;
    } cases[] = {{EditorMediaLoader::kMaxCaptionFileBytes},
                 {EditorMediaLoader::kMaxKeyEventFileBytes},
                 {EditorMediaLoader::kMaxCursorFileBytes}};
    // The limits are 10, 20 and 128 MiB, written out so that a changed constant fails here.
    EXPECT_EQ(EditorMediaLoader::kMaxCaptionFileBytes, 10485760);
    EXPECT_EQ(EditorMediaLoader::kMaxKeyEventFileBytes, 20971520);
    EXPECT_EQ(EditorMediaLoader::kMaxCursorFileBytes, 134217728);
    const QString path = dir.filePath("side.json");
    for (const auto& c : cases) {
        // The file holds nothing but zero bytes, so the answer depends on its size and not on its
        // content.
        writeSparse(path, c.limit);
        EXPECT_TRUE(EditorMediaLoader::fileIsLoadable(path, c.limit)) << c.limit;
        writeSparse(path, c.limit + 1);
        EXPECT_FALSE(EditorMediaLoader::fileIsLoadable(path, c.limit)) << c.limit;
    }
    EXPECT_FALSE(EditorMediaLoader::fileIsLoadable(dir.filePath("missing.json"), 10));
    // A directory is refused for what it is: with 1 GiB allowed, its size plays no part.
    EXPECT_FALSE(EditorMediaLoader::fileIsLoadable(dir.path(), 1 << 30));
}

TEST(EditorMediaLoadTest, CursorFileAtAndOverItsLimit) {
    const auto folder = ProjectFolder::make();
    const QString cursor = folder->project.cursorDataFileURL.toLocalFile();

    // Exactly the limit is read (and fails to decode, a hole being no JSON).
    writeSparse(cursor, EditorMediaLoader::kMaxCursorFileBytes);
    const QString atLimit = printedWhileOpening(folder->project);
    // A decoding error that does not mention the size shows that the file was read and not turned
    // away.
    EXPECT_TRUE(atLimit.startsWith("Failed to load cursor data: ")) << atLimit.toStdString();
    EXPECT_FALSE(atLimit.contains("too large")) << atLimit.toStdString();

    writeSparse(cursor, EditorMediaLoader::kMaxCursorFileBytes + 1);
    // The whole output is compared, so the load may print this one line and nothing else.
    EXPECT_EQ(printedWhileOpening(folder->project),
              "Failed to load cursor data: Cursor data file is too large to preview safely.\n");
    const auto editor = openSynchronously(folder->project);
    // Without a cursor track there are no presses to make zooms from, yet the transforms still
    // cover the 10 s at 24 a second.
    EXPECT_TRUE(editor->smoothedCursor().isEmpty());
    EXPECT_TRUE(editor->zoomSegments().isEmpty());
    EXPECT_EQ(editor->frameTransforms().size(), 240);  // unzoomed
}

TEST(EditorMediaLoadTest, UnusableSideFiles) {
    const auto folder = ProjectFolder::make();
    RecordingProject& p = folder->project;

    JsonFile::write(p.cursorDataFileURL.toLocalFile(), "{not json");
    const QString printed = printedWhileOpening(p);
    EXPECT_TRUE(printed.startsWith("Failed to load cursor data: ")) << printed.toStdString();
    // Longer than the bare prefix with its line break, so some reason must follow it.
    EXPECT_GT(printed.size(), QString("Failed to load cursor data: \n").size());

    // A missing cursor file and an undecodable key file say nothing.
    QFile::remove(p.cursorDataFileURL.toLocalFile());
    // Well-formed JSON with text where the time should be a number, so parsing works and decoding
    // fails.
    JsonFile::write(p.keyEventsFileURL->toLocalFile(), R"([{"timestamp": "soon"}])");
    EXPECT_EQ(printedWhileOpening(p), "");
    const auto editor = openSynchronously(p);
    EXPECT_FALSE(editor->hasKeyboardEvents());
    // The side files fail independently: the captions arrive although the other two are unusable.
    EXPECT_EQ(editor->captionSegments().size(), 2);
}

TEST(EditorMediaLoadTest, CaptionsFileAtAndOverItsLimit) {
    const auto folder = ProjectFolder::make();
    RecordingProject& p = folder->project;
    const QString path = p.captionsFileURL->toLocalFile();
    const QByteArray captions = fileBytes(path);
    // Switched off so that the load's own change shows: captions that were read turn subtitles on,
    // while a refused file leaves the setting off.
    p.subtitlesEnabled = false;

    writePadded(path, captions, EditorMediaLoader::kMaxCaptionFileBytes);
    const auto atLimit = openSynchronously(p);
    EXPECT_EQ(atLimit->captionSegments().size(), 2);
    EXPECT_EQ(atLimit->project().subtitlesEnabled, std::optional(true));

    writePadded(path, captions, EditorMediaLoader::kMaxCaptionFileBytes + 1);
    const auto over = openSynchronously(p);
    EXPECT_TRUE(over->captionSegments().isEmpty());
    EXPECT_EQ(over->project().subtitlesEnabled, std::optional(false));
}

TEST(EditorMediaLoadTest, KeyFileAtAndOverItsLimit) {
    const auto folder = ProjectFolder::make();
    RecordingProject& p = folder->project;
    const QString path = p.keyEventsFileURL->toLocalFile();
    const QByteArray keys = fileBytes(path);

    writePadded(path, keys, EditorMediaLoader::kMaxKeyEventFileBytes);
    // The temporary editor lives until the end of the full expression, long enough for its list to
    // be read.
    EXPECT_EQ(openSynchronously(p)->recordedKeyEvents().size(), 3);
    writePadded(path, keys, EditorMediaLoader::kMaxKeyEventFileBytes + 1);
    EXPECT_TRUE(openSynchronously(p)->recordedKeyEvents().isEmpty());
}

TEST(EditorMediaLoadTest, ZoomsThatTheUserPlacedAreKept) {
    const auto folder = ProjectFolder::make();
    RecordingProject& p = folder->project;
    ZoomSegment manual;
    manual.id = QUuid::createUuid();
    manual.startTime = 4;
    manual.endTime = 5;
    manual.zoomRect = Rect(100, 100, 640, 360);
    manual.focusPadding = 0.2;
    manual.zoomInDuration = 0.3;
    manual.zoomOutDuration = 0.3;
    manual.source = ZoomSource::manual;
    p.zoomSegments = {manual};
    const auto editor = openSynchronously(p);
    // A single manual zoom keeps the list as it is, so the presses at 2 s and 6 s add none.
    EXPECT_EQ(editor->zoomSegments(), QList<ZoomSegment>{manual});

    // Only automatic zooms: replaced by the generated ones.
    manual.source = ZoomSource::automatic;
    p.zoomSegments = {manual};
    const auto regenerated = openSynchronously(p);
    // One zoom for each of the two presses. The different identifier shows that the old one was
    // replaced.
    ASSERT_EQ(regenerated->zoomSegments().size(), 2);
    EXPECT_NE(regenerated->zoomSegments().first().id, manual.id);
}

TEST(EditorMediaLoadTest, ZoomsEditedDuringTheLoadSurviveIt) {
    const auto folder = ProjectFolder::make();
    // The load's result reaches the model through the event loop, so edits made before the
    // loop runs happen while it loads.
    EditorVM editor(folder->project);
    ASSERT_TRUE(editor.isLoadingProjectMedia());
    editor.addManualZoomSegment(8, 1, Rect(0, 0, 640, 360));
    const QList<ZoomSegment> edited = editor.zoomSegments();
    // Only the manual zoom is here, because the generated ones come with the load's result.
    ASSERT_EQ(edited.size(), 1);

    ASSERT_TRUE(waitFor([&] { return !editor.isLoadingProjectMedia(); }));
    EXPECT_EQ(editor.zoomSegments(), edited);
    EXPECT_EQ(editor.project().zoomSegments, edited);
    EXPECT_EQ(editor.captionSegments().size(), 2);    // the rest of the result is taken
    EXPECT_TRUE(editor.isApplyingTimelineChanges());  // transforms rebuilt for the edit
    ASSERT_TRUE(waitFor([&] { return !editor.isApplyingTimelineChanges(); }));
    EXPECT_EQ(editor.frameTransforms().size(), 240);
    // The edited zoom must show in the rebuilt transforms. The first transform serves as the
    // unzoomed scale, and the margin of 1 % keeps a rounding difference from passing as a zoom.
    EXPECT_GT(FrameTransform::at(editor.frameTransforms(), 8).scale,
              editor.frameTransforms().first().scale * 1.01);
}

TEST(EditorMediaLoadTest, ASettingsChangeDuringTheLoadLetsTheLoadedZoomsIn) {
    const auto folder = ProjectFolder::make();
    EditorVM editor(folder->project);
    RecordingProject changed = editor.project();
    changed.style.padding = 40;
    editor.changeProject([&](RecordingProject& d) { d = changed; });
    // The document now has a new stamp although its zooms were not touched. That alone must not
    // keep the generated zooms out, as the zoom edit in the test above does.
    ASSERT_NE(editor.project().modifiedAt, folder->project.modifiedAt);

    ASSERT_TRUE(waitFor([&] { return !editor.isLoadingProjectMedia(); }));
    EXPECT_EQ(editor.zoomSegments().size(), 2);
    EXPECT_EQ(editor.frameTransforms().size(), 240);
    // Unlike after a zoom edit, no rebuild is pending once the result has been taken.
    EXPECT_FALSE(editor.isApplyingTimelineChanges());
    EXPECT_EQ(editor.project().style.padding, 40);
}

// A closed editor gives its mapped cursor track's storage back and the next load maps into it,
// so reopening a long recording touches no fresh memory for it.
TEST(EditorMediaLoadTest, TheNextLoadMapsTheCursorIntoStorageGivenBack) {
    const auto folder = ProjectFolder::make();
    const EditorMediaLoadInput input{folder->project, 24, nullptr};
    (void)EditorMediaLoader::prepare(input);  // takes what earlier editors gave back
    EditorMediaLoadResult first = EditorMediaLoader::prepare(input);
    ASSERT_TRUE(first.renderCursorRecording);
    const QList<CursorFrame>& mapped = first.renderCursorRecording->frames;
    // Built from iterators to get storage of its own. A plain copy of the list would share the
    // storage, and the loader would then find it still in use.
    const QList<CursorFrame> expected(mapped.cbegin(), mapped.cend());  // a copy of its own
    const CursorFrame* storage = mapped.constData();
    // The exchange moves the list out and leaves an empty one behind, so the loader receives the
    // only reference. `mapped` names the emptied list from here on, and `storage` is only compared
    // as an address.
    EditorMediaLoader::recycleCursorFrames(std::exchange(first.renderCursorRecording->frames, {}));

    const EditorMediaLoadResult second = EditorMediaLoader::prepare(input);
    ASSERT_TRUE(second.renderCursorRecording);
    // The same address shows that the storage was used again; the equal content shows that the new
    // load filled it correctly.
    EXPECT_EQ(second.renderCursorRecording->frames.constData(), storage);
    EXPECT_EQ(second.renderCursorRecording->frames, expected);
    EXPECT_EQ(second.smoothedCursor, first.smoothedCursor);

    // A list still in use elsewhere is not taken.
    EditorMediaLoader::recycleCursorFrames(second.renderCursorRecording->frames);
    const EditorMediaLoadResult third = EditorMediaLoader::prepare(input);
    EXPECT_NE(third.renderCursorRecording->frames.constData(), storage);
}

}  // namespace
}  // namespace quillorbit

namespace quillorbit {
namespace {

TEST(EditorMediaLoadModeTest, ARenderModeChosenDuringTheLoadGetsTransformsOfTheLoadedZooms) {
    const auto folder = editor_fixtures::ProjectFolder::make();
    EditorVM editor(folder->project);
    // Its rebuild is scheduled from the still empty zoom list.
    editor.setPreviewRenderMode(PreviewRenderMode::quality);
    // The load has to finish first, then the rebuild. The transforms must follow the loaded zooms
    // and not the empty list the rebuild was scheduled from.
    ASSERT_TRUE(editor_fixtures::waitFor([&] { return !editor.isLoadingProjectMedia(); }));
    ASSERT_TRUE(editor_fixtures::waitFor([&] { return !editor.isApplyingTimelineChanges(); }));
    ASSERT_EQ(editor.zoomSegments().size(), 2);
    // For 10 s this is 30 a second, against 24 in the tests that leave the mode alone.
    EXPECT_EQ(editor.frameTransforms().size(), 300);
    // The press at 2 s is zoomed in.
    EXPECT_GT(FrameTransform::at(editor.frameTransforms(), 2.5).scale,
              editor.frameTransforms().first().scale * 1.01);
}

}  // namespace
}  // namespace quillorbit
