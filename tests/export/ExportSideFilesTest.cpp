/*
 * Checks how an export reads the files that accompany a recording, and what it falls back to when
 * one is absent, too large or undecodable. The fixture writes such files into a temporary folder
 * and builds a project that points at them. The tests then call ExportSideFiles directly, or go
 * through RenderTracksBuilder for zooms and the smoothed cursor. Files are rewritten under the
 * same name within a test, so the order of steps matters: each expectation is about what was last
 * written.
 */
#include "export/ExportSideFiles.h"

#include "export/ExportTestSupport.h"
#include "platform/media/FrameSource.h"

#include "model/RecordingProject.h"
#include "processing/render/RenderSideFiles.h"
#include "processing/render/RenderTracksBuilder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace quillorbit {
namespace {

class ExportSideFilesTest : public ::testing::Test {
  protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QUrl url(const char* name) const { return QUrl::fromLocalFile(path(name)); }

    // An ASSERT here returns from this helper only, not from the calling test. The file is closed
    // when f goes out of scope, so its bytes are on disk before the test reads it.
    void writeBytes(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A sparse file of `size` bytes.
    void writeSized(const char* name, qint64 size) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }

    // A cursor track on a 1920 × 1080 screen that moves and, when `presses`, clicks twice.
    void writeCursor(const char* name, bool presses) const {
        CursorRecording r;
        r.screenSize = Size{1920, 1080};
        for (int i = 0; i < 300; ++i) {
            CursorFrame f;
            // 300 samples at 60 per second cover just under 5 s. The presses fall at 60 / 60 = 1
            // s, at (460, 330), and at 200 / 60 ≈ 3.33 s, at (600, 400).
            f.timestamp = i / 60.0;
            f.position = Point{400.0 + i, 300.0 + i / 2.0};
            if (presses && (i == 60 || i == 200)) {
                f.clickType = CursorFrame::ClickType::leftDown;
                f.isClicking = true;
            }
            r.frames.append(f);
        }
        r.writeFile(path(name));
    }

    // Names cursor.json whether or not a test has written it. Key events, captions and webcam have
    // no URL until a test sets one.
    RecordingProject project() const {
        RecordingProject p;
        p.sourceRect = Rect(0, 0, 1920, 1080);
        p.cursorDataFileURL = url("cursor.json");
        return p;
    }

    // The id is new on each call, so two segments with the same times and rectangle still differ.
    static ZoomSegment stored(ZoomSource source) {
        ZoomSegment z;
        z.id = QUuid::createUuid();
        z.startTime = 1;
        z.endTime = 3;
        z.zoomRect = Rect(100, 100, 640, 360);
        z.source = source;
        return z;
    }

    // The same source size goes to the cursor conversion and to the zoom calculation, so that both
    // work in one coordinate space.
    QList<ZoomSegment> zooms(const RecordingProject& p) const {
        const Size source = ExportSideFiles::sourceSize(p);
        return RenderTracksBuilder().effectiveZooms(
            p, source, ExportSideFiles::renderSpaceCursor(p, source, nullptr));
    }

    // The cursor track a render draws, smoothed at 30 fps.
    static QList<CursorFrame> smoothedCursor(const RecordingProject& p) {
        RenderTracksBuilder::Request request;
        request.fps = 30;
        // The side files are read again on each call, so a test can change or remove one and see
        // the effect with the same project.
        return RenderTracksBuilder().build(p, RenderSideFiles::read(p), request).smoothedCursor;
    }

    // gtest makes a new fixture object for each test, so no test sees another's files.
    QTemporaryDir dir_;
};

TEST_F(ExportSideFilesTest, FileGate) {
    writeBytes("small.json", "[]");
    writeSized("exact.bin", 1000);
    // The limit is inclusive: the two bytes of "[]" pass a limit of 2 and fail a limit of 1.
    EXPECT_TRUE(ExportSideFiles::fileIsLoadable(url("small.json"), 2));
    EXPECT_FALSE(ExportSideFiles::fileIsLoadable(url("small.json"), 1));
    EXPECT_TRUE(ExportSideFiles::fileIsLoadable(url("exact.bin"), 1000));
    EXPECT_FALSE(ExportSideFiles::fileIsLoadable(url("exact.bin"), 999));
    EXPECT_FALSE(ExportSideFiles::fileIsLoadable(url("missing.json"), 1000));
    // A folder and a URL that is not a local file are refused even under a 1 MiB limit.
    EXPECT_FALSE(ExportSideFiles::fileIsLoadable(QUrl::fromLocalFile(dir_.path()), 1 << 20));
    EXPECT_FALSE(
        ExportSideFiles::fileIsLoadable(QUrl(QStringLiteral("https://example.com/a")), 1 << 20));
}

TEST_F(ExportSideFilesTest, SourceSizeFallsBackTo1080p) {
    RecordingProject p;
    EXPECT_EQ(ExportSideFiles::sourceSize(p), (Size{1920, 1080}));
    // One empty side is enough to discard the whole rectangle: the result is 1920 × 1080, not 1280
    // × 1080.
    p.sourceRect = Rect(0, 0, 1280, 0);
    EXPECT_EQ(ExportSideFiles::sourceSize(p), (Size{1920, 1080}));
    p.sourceRect = Rect(10, 20, 1280, 720);
    EXPECT_EQ(ExportSideFiles::sourceSize(p), (Size{1280, 720}));
}

TEST_F(ExportSideFilesTest, EffectiveZoomSegments) {
    RecordingProject p = project();
    writeCursor("cursor.json", true);

    // One manual segment: the stored list as it is.
    p.zoomSegments = {stored(ZoomSource::automatic), stored(ZoomSource::manual)};
    // A single manual segment keeps the whole list, the automatic one and the order included.
    EXPECT_EQ(zooms(p), p.zoomSegments);

    // Only automatic ones: generated afresh from the presses.
    p.zoomSegments = {stored(ZoomSource::automatic)};
    const auto fresh = zooms(p);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, p.zoomSegments);
    for (const auto& z : fresh) {
        EXPECT_EQ(z.source, ZoomSource::automatic);
    }

    // Samples without presses: no zoom at all.
    writeCursor("cursor.json", false);
    // A readable recording without presses gives an empty list even though a segment is stored;
    // only a cursor file that can't be read brings the stored one back.
    EXPECT_TRUE(zooms(p).isEmpty());

    // A cursor file over its cap, missing or undecodable: the stored segments.
    writeSized("cursor.json", ExportSideFiles::kMaxCursorBytes + 1);
    EXPECT_EQ(zooms(p), p.zoomSegments);
    // Opening with WriteOnly truncates, so this replaces the oversized file and tests decoding
    // rather than the size cap.
    writeBytes("cursor.json", "{not json");
    EXPECT_EQ(zooms(p), p.zoomSegments);
    QFile::remove(path("cursor.json"));
    EXPECT_EQ(zooms(p), p.zoomSegments);
}

TEST_F(ExportSideFilesTest, TracksDegradeToEmpty) {
    RecordingProject p = project();
    writeCursor("cursor.json", true);
    const auto frames = smoothedCursor(p);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_NEAR(frames[1].timestamp - frames[0].timestamp, 1.0 / 30, 1e-9);
    // Render space: y grows upward, so the recorded top-left y of 300 is near 1080 − 300.
    EXPECT_NEAR(frames[0].position.y, 780, 5);
    QFile::remove(path("cursor.json"));
    EXPECT_TRUE(smoothedCursor(p).isEmpty());

    // Key events: sanitised (sorted); empty over 20 MiB or absent.
    writeBytes("keys.json", R"([
        {"id": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "timestamp": 2, "keyCode": 1,
         "modifiers": 0, "displayString": "B"},
        {"id": "6BA7B811-9DAD-11D1-80B4-00C04FD430C8", "timestamp": 1, "keyCode": 0,
         "modifiers": 0, "displayString": "A"}])");
    // The file exists, but the project doesn't name it yet, so nothing is read.
    EXPECT_TRUE(ExportSideFiles::keyEvents(p).isEmpty());
    p.keyEventsFileURL = url("keys.json");
    const auto keys = ExportSideFiles::keyEvents(p);
    ASSERT_EQ(keys.size(), 2);
    // "A" at 1 s comes before "B" at 2 s, though the file lists them the other way round.
    EXPECT_EQ(keys[0].displayString, QStringLiteral("A"));
    writeSized("keys.json", 25 * 1024 * 1024);
    EXPECT_TRUE(ExportSideFiles::keyEvents(p).isEmpty());

    // Captions: as decoded; empty when unreadable.
    writeBytes("captions.json", R"([
        {"id": "6BA7B812-9DAD-11D1-80B4-00C04FD430C8", "start": 3, "end": 4, "text": "later"},
        {"id": "6BA7B813-9DAD-11D1-80B4-00C04FD430C8", "start": 0, "end": 1, "text": "first"}])");
    p.captionsFileURL = url("captions.json");
    const auto captions = ExportSideFiles::captions(p);
    ASSERT_EQ(captions.size(), 2);
    // Unlike key events, captions keep the file's order: the one starting at 3 s stays ahead of
    // the one at 0 s.
    EXPECT_EQ(captions[0].text, QStringLiteral("later"));
    // One entry with only a start leaves no captions at all.
    writeBytes("captions.json", R"([{"start": 0}])");
    EXPECT_TRUE(ExportSideFiles::captions(p).isEmpty());
}

TEST_F(ExportSideFilesTest, WebcamSourceOnlyForAMovieThatOpens) {
    RecordingProject p = project();
    EXPECT_FALSE(ExportSideFiles::webcamSource(p));
    p.webcamFileURL = url("webcam.mov");
    EXPECT_FALSE(ExportSideFiles::webcamSource(p));  // no file
    writeBytes("webcam.mov", "not a movie");
    EXPECT_FALSE(ExportSideFiles::webcamSource(p));
    // The same URL now leads to a real one-second movie without sound, so only the file's content
    // separates this case from the one above.
    testing::makeRecording(path("webcam.mov"), 1, "64x48", false);
    const auto source = ExportSideFiles::webcamSource(p);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->size(), QSize(64, 48));
}

}  // namespace
}  // namespace quillorbit
