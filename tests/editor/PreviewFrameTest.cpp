#include "EditorFixtures.h"
#include "editor/EditorExportError.h"
#include "editor/PreviewFrameLookups.h"
#include "editor/PreviewFrameReader.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace editor_fixtures;
using L = PreviewFrameLookups;

// Counts its reads and answers with a picture of one colour.
class CountingReader : public VideoFrameReader {
  public:
    explicit CountingReader(int* reads, QColor colour = Qt::red) : reads_(reads), colour_(colour) {}
    QImage frameAt(double) override {
        ++*reads_;
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour_);
        return image;
    }

  private:
    int* reads_;
    QColor colour_;
};

class FakePasteboard : public Pasteboard {
  public:
    void clear() override { ++clears; }
    bool write(const PasteboardContent& content) override {
        written = content;
        return accept;
    }
    int clears = 0;
    bool accept = true;
    PasteboardContent written;
};

QList<CursorFrame> press(const QList<double>& times) {
    QList<CursorFrame> frames;
    for (double t : times) {
        frames.append(sample(t, 10, 10, true, CursorFrame::ClickType::leftDown));
        frames.append(sample(t + 0.05, 10, 10, false, CursorFrame::ClickType::leftUp));
    }
    std::sort(frames.begin(), frames.end(),
              [](const CursorFrame& a, const CursorFrame& b) { return a.timestamp < b.timestamp; });
    return frames;
}

TEST(PreviewFrameLookupsTest, ClickProgressAroundAPress) {
    const QList<CursorFrame> single = press({5.0});
    struct Case {
        double t;
        std::optional<double> progress;
    } cases[] = {
        {4.70, std::nullopt}, {4.89, -0.5},       {5.00, 0.0},
        {5.33, 0.5},          {5.60, 0.6 / 0.66}, {5.70, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto p = L::clickAnimationProgress(c.t, single);
        ASSERT_EQ(p.has_value(), c.progress.has_value()) << c.t;
        if (p) {
            EXPECT_NEAR(*p, *c.progress, 1e-9) << c.t;
        }
    }
    // Of two presses the nearer one leads: at 4.2 s the press at 4.3 s (0.1 away, not 0.2).
    const auto two = L::clickAnimationProgress(4.2, press({4.0, 4.3}));
    ASSERT_TRUE(two);
    EXPECT_NEAR(*two, -0.1 / 0.22, 1e-9);
    // Releases alone never count; an untyped sample counts while clicking.
    EXPECT_FALSE(
        L::clickAnimationProgress(1.0, {sample(1.0, 0, 0, false, CursorFrame::ClickType::leftUp)}));
    EXPECT_TRUE(L::clickAnimationProgress(1.0, {sample(1.0, 0, 0, true)}));
}

TEST(PreviewFrameLookupsTest, CursorVisibilityRules) {
    RecordingProject project;
    project.duration = MediaTime::fromSeconds(10);
    project.style.hideStaticCursor = true;
    // At rest at (100, 100) from 0.1 s to 3 s, then moving.
    QList<CursorFrame> track;
    for (int i = 6; i <= 300; ++i) {
        const double t = i / 60.0;
        track.append(sample(t, t < 3 ? 100 : 100 + (t - 3) * 100, 100));
    }
    const auto visible = [&](double t, std::optional<double> progress = std::nullopt,
                             EffectOverride forced = EffectOverride::inherit,
                             const QList<CursorFrame>& frames = {}) {
        const QList<CursorFrame>& f = frames.isEmpty() ? track : frames;
        return L::shouldShowCursor(t, project, L::cursorFrame(t, f), progress, forced, f);
    };
    EXPECT_FALSE(visible(2.0));      // at rest for over half a second
    EXPECT_TRUE(visible(0.2));       // no sample half a second earlier
    EXPECT_TRUE(visible(3.8));       // moving
    EXPECT_TRUE(visible(2.0, 0.3));  // the click animation runs
    EXPECT_TRUE(visible(2.0, std::nullopt, EffectOverride::on));
    EXPECT_FALSE(visible(3.8, std::nullopt, EffectOverride::off));
    QList<CursorFrame> pressed = track;
    pressed[114].isClicking = true;  // the sample at 2 s
    EXPECT_TRUE(visible(2.0, std::nullopt, EffectOverride::inherit, pressed));
    // Before the first sample nothing is drawn.
    EXPECT_FALSE(
        L::shouldShowCursor(0.5, project, std::nullopt, std::nullopt, EffectOverride::on, {}));
    // A hide-cursor range hides at both of its ends, whatever else holds.
    project.style.hideStaticCursor = false;
    EditAction hide;
    hide.type = EditAction::EditType::hideCursor;
    hide.startTime = 2;
    hide.endTime = 4;
    project.editActions = {hide};
    EXPECT_FALSE(visible(2.0, std::nullopt, EffectOverride::on));
    EXPECT_FALSE(visible(4.0));
    EXPECT_TRUE(visible(4.01));
}

TEST(PreviewFrameLookupsTest, GridLayoutAndStyleSimplification) {
    EXPECT_DOUBLE_EQ(L::gridTime(1.03, PreviewRenderMode::performance), 25.0 / 24);
    EXPECT_DOUBLE_EQ(L::gridTime(1.05, PreviewRenderMode::performance), 25.0 / 24);
    EXPECT_DOUBLE_EQ(L::gridTime(1.03, PreviewRenderMode::powerSaving), 1.0);
    EXPECT_DOUBLE_EQ(L::gridTime(1.05, PreviewRenderMode::quality), 32.0 / 30);

    RecordingProject project;
    project.duration = MediaTime::fromSeconds(10);
    project.webcamEnabled = true;
    project.webcamFileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/webcam.mov"));
    CameraLayoutSegment early;
    early.startTime = 1;
    early.endTime = 5;
    early.mode = CameraLayoutMode::cameraOnly;
    CameraLayoutSegment late = early;
    late.startTime = 2;
    late.mode = CameraLayoutMode::sideBySide;
    project.cameraLayoutSegments = QList<CameraLayoutSegment>{late, early};
    EXPECT_EQ(L::activeCameraLayoutMode(3, project, std::nullopt), CameraLayoutMode::sideBySide);
    EXPECT_EQ(L::activeCameraLayoutMode(1.5, project, std::nullopt), CameraLayoutMode::cameraOnly);
    EXPECT_EQ(L::activeCameraLayoutMode(7, project, std::nullopt),
              CameraLayoutMode::defaultOverlay);
    EXPECT_EQ(L::activeCameraLayoutMode(3, project, false), CameraLayoutMode::screenOnly);

    StylePreset style;
    style.motionBlurEnabled = style.useHighResCursors = style.shadowEnabled = true;
    const StylePreset saving = L::previewStyleConfig(style, PreviewRenderMode::powerSaving);
    EXPECT_FALSE(saving.motionBlurEnabled || saving.useHighResCursors || saving.shadowEnabled);
    const StylePreset fast = L::previewStyleConfig(style, PreviewRenderMode::performance);
    EXPECT_FALSE(fast.motionBlurEnabled);
    EXPECT_TRUE(fast.shadowEnabled && fast.useHighResCursors);
    EXPECT_TRUE(L::previewStyleConfig(style, PreviewRenderMode::quality).motionBlurEnabled);
}

TEST(PreviewFrameTest, PicturesAreReadOncePerGridTimeAndEffectSegmentsTurnTheWebcamOff) {
    const auto folder = ProjectFolder::make();
    RecordingProject p = folder->project;
    const QString movie = folder->path(QStringLiteral("raw_video.mov"));
    const QString webcam = folder->path(QStringLiteral("webcam.mov"));
    QFile(movie).open(QIODevice::WriteOnly);
    QFile(webcam).open(QIODevice::WriteOnly);
    p.webcamFileURL = QUrl::fromLocalFile(webcam);
    p.webcamEnabled = true;
    EffectSegment noWebcam;
    noWebcam.id = QUuid::createUuid();
    noWebcam.startTime = 6;
    noWebcam.endTime = 8;
    noWebcam.webcam = EffectOverride::off;
    p.effectSegments = QList<EffectSegment>{noWebcam};
    int sourceReads = 0;
    int webcamReads = 0;
    EditorServices services;
    services.openFrameReader = [&](const QString& path,
                                   double) -> std::unique_ptr<VideoFrameReader> {
        return std::make_unique<CountingReader>(path == webcam ? &webcamReads : &sourceReads);
    };
    const auto editor = openSynchronously(p, std::move(services));
    ASSERT_EQ(editor->previewRenderMode(), PreviewRenderMode::performance);
    const auto frame = editor->getFrame(1.03);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(1280, 720));
    (void)editor->getFrame(1.05);
    EXPECT_EQ(sourceReads, 1);
    EXPECT_EQ(webcamReads, 1);
    (void)editor->getFrame(1.2);
    EXPECT_EQ(sourceReads, 2);
    // Inside the segment the webcam is off: no read.
    (void)editor->getFrame(7);
    EXPECT_EQ(webcamReads, 2);  // at 1.03 s and at 1.2 s only
    EXPECT_EQ(sourceReads, 3);
    // An edit drops the cache: the same time is read again.
    editor->markProjectModified();
    (void)editor->getFrame(7);
    EXPECT_EQ(sourceReads, 4);
}

// A generated H.264 movie of `seconds` at 30 fps with a key frame every second.
QString makeMovie(const QTemporaryDir& dir, double seconds) {
    const QString movie = dir.filePath(QStringLiteral("raw_video.mov"));
    const int status = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("testsrc2=s=1920x1080:r=30:d=%1").arg(seconds), "-c:v", "libx264",
         "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", movie});
    return status == 0 ? movie : QString();
}

TEST(PreviewFrameTest, RealReaderComposes1280By720AndDecodesOnceForNearbyTimes) {
    const auto folder = ProjectFolder::make();
    const QString movie = makeMovie(folder->dir, 3);
    ASSERT_FALSE(movie.isEmpty());
    PreviewFrameReader* reader = nullptr;
    EditorServices services;
    services.openFrameReader = [&](const QString& path, double) {
        auto r = std::make_unique<PreviewFrameReader>(path);
        reader = r.get();
        return std::unique_ptr<VideoFrameReader>(std::move(r));
    };
    const auto editor = openSynchronously(folder->project, std::move(services));
    ASSERT_NE(reader, nullptr);
    const auto frame = editor->getFrame(1.0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(1280, 720));
    const qint64 decoded = reader->decodedFrameCount();
    EXPECT_GT(decoded, 0);
    // The same grid time, and grid times a few frames back after the cache was dropped: the
    // decoded frames kept at hand answer, nothing is decoded.
    (void)editor->getFrame(1.01);
    editor->markProjectModified();
    const auto back = editor->getFrame(1.0 - 1.0 / 24);
    (void)editor->getFrame(1.0 - 8.0 / 24);
    EXPECT_EQ(reader->decodedFrameCount(), decoded);
    EXPECT_EQ(reader->seekCount(), 0);
    ASSERT_TRUE(back);
    EXPECT_NE(*back, *frame);  // an earlier picture of the moving pattern
    // Forward within the key-frame interval decodes on without a seek.
    (void)editor->getFrame(1.5);
    EXPECT_LE(reader->decodedFrameCount() - decoded, 20);
    EXPECT_EQ(reader->seekCount(), 0);
    // Far back: a seek, decoding from the key frame before.
    (void)editor->getFrame(0.2);
    EXPECT_EQ(reader->seekCount(), 1);
    // A far request at once: the nearest decoded picture stands in and nothing is decoded; the
    // exact frame follows from getFrame and is then at hand.
    const qint64 before = reader->decodedFrameCount();
    bool exact = true;
    const auto standIn = editor->getQuickFrame(2.9, exact);
    ASSERT_TRUE(standIn);
    EXPECT_EQ(standIn->size(), QSize(1280, 720));
    EXPECT_FALSE(exact);
    EXPECT_EQ(reader->decodedFrameCount(), before);
    (void)editor->getFrame(2.9);
    EXPECT_GT(reader->decodedFrameCount(), before);
    (void)editor->getQuickFrame(2.9, exact);
    EXPECT_TRUE(exact);
    // A close request at once is exact.
    (void)editor->getQuickFrame(2.95, exact);
    EXPECT_TRUE(exact);
    // A reader of a file that is not a movie answers with nothing and tries no more.
    const QString junk = folder->path(QStringLiteral("junk.mov"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a movie");
    f.close();
    PreviewFrameReader broken(junk);
    EXPECT_TRUE(broken.frameAt(0).isNull());
    EXPECT_TRUE(broken.frameAt(1).isNull());
}

TEST(PreviewFrameTest, SavingAndCopyingTheFrameAtThePlayhead) {
    const auto folder = ProjectFolder::make();  // no movie on disk
    auto pasteboard = std::make_shared<FakePasteboard>();
    EditorServices services;
    services.pasteboard = pasteboard;
    const auto editor = openSynchronously(folder->project, std::move(services));
    editor->setPlayheadTime(4.5);
    const QString png = folder->path(QStringLiteral("frame.png"));
    editor->saveCurrentFrame(QUrl::fromLocalFile(png));
    QImage saved(png);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(1280, 720));
    // The screen without a video is the generic grey (the frame's middle shows the screen).
    const QColor middle = saved.pixelColor(640, 360);
    EXPECT_NEAR(middle.red(), 51, 3);
    EXPECT_NEAR(middle.green(), 51, 3);
    EXPECT_NEAR(middle.blue(), 51, 3);

    try {
        editor->saveCurrentFrame(
            QUrl::fromLocalFile(folder->path(QStringLiteral("missing/frame.png"))));
        FAIL() << "no error";
    } catch (const EditorExportError&) {
        FAIL() << "the file system's error is expected";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), QStringLiteral("writeFailed"));
        EXPECT_FALSE(e.userMessage().isEmpty());
    }

    EXPECT_TRUE(editor->copyCurrentFrameAsImage());
    EXPECT_EQ(pasteboard->clears, 1);
    EXPECT_EQ(pasteboard->written.image.size(), QSize(1280, 720));
    EXPECT_EQ(pasteboard->written.image.pixelColor(640, 360), saved.pixelColor(640, 360));
    pasteboard->accept = false;
    EXPECT_FALSE(editor->copyCurrentFrameAsImage());
}

}  // namespace
}  // namespace quillorbit
