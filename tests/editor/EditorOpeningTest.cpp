/*
 * Tests what an editor holds after a project is opened: zooms, frame transforms, captions, key
 * events and the smoothed cursor. Most tests make a project folder on disk, open it synchronously
 * and read the editor's state; two construct the editor directly to watch the background load.
 * Where no further result may arrive, a test drains the worker pool and then spins, so that a late
 * one would show. The tests use the render revision to count applied results. The last test checks
 * the Qt properties the editor publishes.
 */
#include "EditorFixtures.h"

#include "editor/EditorMediaLoader.h"
#include "editor/ZoomEditRules.h"
#include "platform/base/BackgroundPool.h"
#include "processing/cursor/CursorCoordinateMapper.h"
#include "processing/render/RenderTracksBuilder.h"
#include "processing/zoom/AutoZoomCalculator.h"

#include <QFileInfo>
#include <QMetaProperty>
#include <QProcess>
#include <QSet>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

// Automatic zooms get new identifiers whenever they are made; the rest must match.
QList<ZoomSegment> withoutIDs(QList<ZoomSegment> segments) {
    // Works on its own copy of the list and sets each identifier to the null UUID, so two lists
    // computed separately compare equal when their other fields match.
    for (ZoomSegment& s : segments) {
        s.id = QUuid();
    }
    return segments;
}

// The automatic zooms the fixture's cursor track gives, computed without the editor.
QList<ZoomSegment> expectedAutomaticZooms(const RecordingProject& project) {
    // Reads the cursor file, sanitizes it and maps it to a fixed 1920 × 1080 space, so the result
    // holds for projects of that source size and not for the 2560 × 1440 movie further down.
    const CursorRecording raw =
        CursorRecording::readFile(project.cursorDataFileURL.toLocalFile()).sanitizedForUse();
    return AutoZoomCalculator().calculateZoomSegments(
        CursorCoordinateMapper::toRenderSpace(raw, {1920, 1080}, std::nullopt),
        Rect(0, 0, 1920, 1080),
        RenderTracksBuilder::automaticZoomConfig(project.style.autoZoomScale));
}

TEST(EditorOpeningTest, OpeningAProjectFolderLoadsEverySideFile) {
    const auto folder = ProjectFolder::make();
    const auto editor = openSynchronously(folder->project);

    const QList<ZoomSegment> expected = expectedAutomaticZooms(folder->project);
    ASSERT_EQ(expected.size(), 2);  // one per press, far apart in time
    EXPECT_EQ(withoutIDs(editor->zoomSegments()), withoutIDs(expected));
    EXPECT_EQ(editor->project().zoomSegments, editor->zoomSegments());
    // ceil(10 s × 24) transforms at the preview rate of the performance mode.
    ASSERT_EQ(editor->frameTransforms().size(), 240);
    // Transform i belongs to time i / 24, which is why the index below for 2 s is 2 × 24 = 48.
    EXPECT_EQ(editor->frameTransforms()[1].timestamp, 1.0 / 24);
    const double zoomed = editor->frameTransforms()[static_cast<int>(2.0 * 24)].scale;
    EXPECT_GT(zoomed, editor->frameTransforms().first().scale);

    EXPECT_EQ(editor->captionSegments().size(), 2);
    EXPECT_EQ(editor->project().subtitlesEnabled, std::optional(true));
    EXPECT_EQ(editor->recordedKeyEvents().size(), 3);
    EXPECT_TRUE(editor->hasKeyboardEvents());
    // The smoothed track runs at the preview rate over the recording.
    EXPECT_NEAR(editor->smoothedCursor().size(), 10 * 24 + 1, 1);
    EXPECT_FALSE(editor->isLoadingProjectMedia());
    EXPECT_EQ(editor->renderRevision(), 1);
    EXPECT_TRUE(editor->undoStack().isEmpty());
}

// Over the 10 s recording the modes give 10 × 24 = 240 transforms for performance, 10 × 30 = 300
// for quality and 10 × 12 = 120 for power saving.
TEST(EditorOpeningTest, TheRenderModeSetsTheTransformRate) {
    const auto folder = ProjectFolder::make();
    const auto editor = openSynchronously(folder->project);
    int revisions = 0;
    QObject::connect(editor.get(), &EditorVM::renderRevisionChanged, [&] { ++revisions; });

    editor->setPreviewRenderMode(PreviewRenderMode::performance);  // the current mode
    EXPECT_FALSE(editor->isApplyingTimelineChanges());

    editor->setPreviewRenderMode(PreviewRenderMode::quality);
    EXPECT_TRUE(editor->isApplyingTimelineChanges());
    EXPECT_EQ(editor->frameTransforms().size(), 240);  // the old list until the new one lands
    ASSERT_TRUE(waitFor([&] { return !editor->isApplyingTimelineChanges(); }));
    EXPECT_EQ(editor->frameTransforms().size(), 300);
    EXPECT_EQ(revisions, 1);

    editor->setPreviewRenderMode(PreviewRenderMode::powerSaving);
    ASSERT_TRUE(waitFor([&] { return !editor->isApplyingTimelineChanges(); }));
    EXPECT_EQ(editor->frameTransforms().size(), 120);
}

TEST(EditorOpeningTest, BackgroundLoadPublishesItsProgress) {
    const auto folder = ProjectFolder::make();
    // Constructing the editor directly starts the load in the background. The test relies on no
    // result being delivered before the wait below, so it can check the status message and the
    // empty lists first.
    EditorVM editor(folder->project);
    EXPECT_TRUE(editor.isLoadingProjectMedia());
    EXPECT_EQ(editor.editorLoadStatusMessage(),
              std::optional(QString("Preparing editor media...")));
    EXPECT_TRUE(editor.frameTransforms().isEmpty());
    EXPECT_TRUE(editor.captionSegments().isEmpty());

    ASSERT_TRUE(waitFor([&] { return !editor.isLoadingProjectMedia(); }));
    EXPECT_EQ(editor.editorLoadStatusMessage(), std::nullopt);
    EXPECT_EQ(editor.frameTransforms().size(), 240);
    EXPECT_EQ(withoutIDs(editor.zoomSegments()),
              withoutIDs(expectedAutomaticZooms(folder->project)));
    EXPECT_EQ(editor.renderRevision(), 1);
}

TEST(EditorOpeningTest, ClosingWhileLoadingAppliesNothing) {
    const auto folder = ProjectFolder::make();
    EditorVM editor(folder->project);
    editor.cancelBackgroundWork();
    EXPECT_FALSE(editor.isLoadingProjectMedia());
    // The order matters: first let the workers finish, then spin so that a result they may have
    // posted could arrive. Checking straight after the cancellation would pass even if a cancelled
    // load were still applied later.
    backgroundPool().waitForDone();
    spin(50);
    EXPECT_TRUE(editor.frameTransforms().isEmpty());
    EXPECT_TRUE(editor.captionSegments().isEmpty());
    EXPECT_TRUE(editor.zoomSegments().isEmpty());
    EXPECT_EQ(editor.renderRevision(), 0);
}

TEST(EditorOpeningTest, ABurstOfDeferredRebuildsGivesOneResultFromTheLastInputs) {
    const auto folder = ProjectFolder::make();
    const auto editor = openSynchronously(folder->project);
    const QUuid id = editor->zoomSegments().first().id;
    const qint64 revision = editor->renderRevision();

    // Inside an interactive edit the rebuild is deferred: the calls mark the timeline as changing,
    // but the revision stays until a result lands.
    editor->beginInteractiveEdit();
    editor->updateZoomSegmentTiming(id, 0, 1);
    editor->updateZoomSegmentTiming(id, 0, 2);
    editor->updateZoomSegmentTiming(id, 0, 3);
    EXPECT_TRUE(editor->isApplyingTimelineChanges());
    EXPECT_EQ(editor->renderRevision(), revision);
    ASSERT_TRUE(waitFor([&] { return !editor->isApplyingTimelineChanges(); }));
    // Draining the pool and spinning again would expose a second result, which would raise the
    // revision by 2.
    backgroundPool().waitForDone();
    spin(20);
    EXPECT_EQ(editor->renderRevision(), revision + 1);
    // The third call's zoom (0 to 3 s) is in force at 2.9 s.
    const FrameTransform atEnd = FrameTransform::at(editor->frameTransforms(), 2.9);
    EXPECT_GT(atEnd.scale, editor->frameTransforms().first().scale * 1.01);
    editor->endInteractiveEdit();
    // Three timing changes between begin and end make one undo step.
    EXPECT_EQ(editor->undoStack().size(), 1);
}

TEST(EditorOpeningTest, AnImmediateRebuildOrCancellationDropsThePendingOne) {
    const auto folder = ProjectFolder::make();
    const auto editor = openSynchronously(folder->project);
    const QUuid id = editor->zoomSegments().first().id;

    // Deferred during a drag, then retimed outside it: the immediate result stays.
    editor->beginInteractiveEdit();
    editor->updateZoomSegmentTiming(id, 0, 4);
    editor->endInteractiveEdit();
    // Outside the interactive edit the same call rebuilds at once, so the new transforms are there
    // on return and the pending rebuild for 0 to 4 s must be dropped.
    editor->updateZoomSegmentTiming(id, 0, 1);
    EXPECT_FALSE(editor->isApplyingTimelineChanges());
    const QList<FrameTransform> immediate = editor->frameTransforms();
    const qint64 revision = editor->renderRevision();
    // The first spin leaves time for a pending rebuild to start, the pool wait lets it finish, and
    // the second spin lets its result arrive.
    spin(200);
    backgroundPool().waitForDone();
    spin(20);
    EXPECT_EQ(editor->frameTransforms(), immediate);
    EXPECT_EQ(editor->renderRevision(), revision);

    // Cancelled while pending: the old list stays and the flag falls.
    editor->beginInteractiveEdit();
    editor->updateZoomSegmentTiming(id, 0, 5);
    editor->cancelBackgroundWork();
    EXPECT_FALSE(editor->isApplyingTimelineChanges());
    spin(200);
    backgroundPool().waitForDone();
    spin(20);
    // The list compared with is still the one built for 0 to 1 s, although the last timing asked
    // for was 0 to 5 s.
    EXPECT_EQ(editor->frameTransforms(), immediate);
}

TEST(EditorOpeningTest, ReadersAreMadeOnlyForMoviesThatExist) {
    auto folder = ProjectFolder::make();
    QStringList opened;
    // A function, not a single object, because each opening takes its own services. The reader
    // factory just notes the file name and returns null, so the editor has to open without a
    // reader.
    const auto services = [&] {
        EditorServices s;
        s.openFrameReader = [&](const QString& path, double) {
            opened.append(QFileInfo(path).fileName());
            return std::unique_ptr<VideoFrameReader>();
        };
        return s;
    };
    RecordingProject& p = folder->project;
    p.webcamFileURL = QUrl::fromLocalFile(folder->path("webcam.mov"));

    // Neither movie exists.
    p.webcamEnabled = true;
    openSynchronously(p, services());
    EXPECT_TRUE(opened.isEmpty());

    JsonFile::write(folder->path("raw_video.mov"), "movie");
    JsonFile::write(folder->path("webcam.mov"), "movie");
    p.webcamEnabled = false;
    const auto disabled = openSynchronously(p, services());
    EXPECT_EQ(opened, QStringList{"raw_video.mov"});
    // Enabling the webcam later makes no reader: the project must be opened again.
    RecordingProject enabled = disabled->project();
    enabled.webcamEnabled = true;
    disabled->changeProject([&](RecordingProject& d) { d = enabled; });
    EXPECT_EQ(opened.size(), 1);

    opened.clear();
    p.webcamEnabled = true;
    openSynchronously(p, services());
    EXPECT_EQ(opened, (QStringList{"raw_video.mov", "webcam.mov"}));
}

TEST(EditorOpeningTest, EmptyOrOddProjectsOpen) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.videoFileURL = QUrl::fromLocalFile("/nonexistent/raw_video.mov");
    p.cursorDataFileURL = QUrl::fromLocalFile("/nonexistent/cursor_data.json");
    // The width of 0 is replaced by 1920 while the height of 900 is kept: the fallback applies to
    // the missing dimension, not to the whole rectangle.
    p.sourceRect = Rect(0, 0, 0, 900);
    const auto editor = openSynchronously(p);
    EXPECT_TRUE(editor->frameTransforms().isEmpty());  // duration 0
    EXPECT_EQ(editor->sourceWidth(), 1920);
    EXPECT_EQ(editor->sourceHeight(), 900);
    EXPECT_EQ(editor->sourceFrameReader(), nullptr);
    EXPECT_FALSE(editor->canGenerateCaptions());
    EXPECT_TRUE(editor->overlays().isEmpty());
}

TEST(EditorOpeningTest, TheSourceSizeIsTakenFromTheMovieWhenNoneIsStored) {
    const auto folder = ProjectFolder::make();
    const QString movie = folder->path("raw_video.mov");
    // Makes a 0.1 s clip with the ffmpeg program, which must be on the path. QProcess::execute
    // returns a negative value when a program cannot be started, so the assertion catches that
    // too.
    const int status = QProcess::execute(
        "ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                   "color=c=blue:s=2560x1440:d=0.1:r=10", "-c:v", "mpeg4", movie});
    ASSERT_EQ(status, 0);
    RecordingProject p = folder->project;
    // An empty rectangle stands for no stored size; the editor then writes the movie's size into
    // its project.
    p.sourceRect = Rect();
    const auto editor = openSynchronously(p);
    EXPECT_EQ(editor->project().sourceRect, Rect(0, 0, 2560, 1440));
    EXPECT_EQ(editor->sourceWidth(), 2560);
    EXPECT_TRUE(editor->canGenerateCaptions());
    // The zooms were computed at that size: the cursor track maps onto 2560 × 1440.
    ASSERT_FALSE(editor->zoomSegments().isEmpty());
    // (1440 / 1.45 / 1.24 high, 16:9; a 1080-high source gives 1067.85 wide.)
    EXPECT_NEAR(editor->zoomSegments().first().zoomRect.width(), 1423.8, 0.1);
    const auto& first = editor->smoothedCursor().first();
    // 400 × 2560 / 1920 = 533.3; the tolerance of 10 leaves room for the smoothing.
    EXPECT_NEAR(first.position.x, 400 * 2560.0 / 1920, 10);
}

}  // namespace
}  // namespace quillorbit

namespace quillorbit {
namespace {

TEST(EditorPropertiesTest, EveryPublishedPropertyHasItsOwnChangeSignal) {
    const auto folder = editor_fixtures::ProjectFolder::make();
    const auto editor = editor_fixtures::openSynchronously(folder->project);
    const QMetaObject* meta = editor->metaObject();
    QSet<int> signalIndices;
    QStringList names;
    // Starting at propertyOffset() leaves out the properties inherited from the base class, such
    // as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        names.append(property.name());
        ASSERT_TRUE(property.hasNotifySignal()) << property.name();
        EXPECT_EQ(QString(property.notifySignal().name()), QString(property.name()) + "Changed");
        // The set exposes sharing: if two properties used the same signal, it would end up smaller
        // than the list of names.
        signalIndices.insert(property.notifySignalIndex());
        EXPECT_TRUE(property.read(editor.get()).isValid()) << property.name();
    }
    // A fixed count, so adding or removing a property means changing this number too.
    EXPECT_EQ(names.size(), 22);
    EXPECT_EQ(signalIndices.size(), names.size());
    // Writable from views: the playhead, the tool, both range ends, the render mode and the
    // document (for settings).
    editor->setProperty("selectedRangeEnd", QVariant::fromValue(std::optional<double>(4.5)));
    EXPECT_EQ(editor->selectedRangeEnd(), std::optional(4.5));
    EXPECT_EQ(editor->selectedRangeStart(), std::nullopt);
}

}  // namespace
}  // namespace quillorbit
